#include "ui/TorvexApplication.h"

int main(int argc, char** argv) { return RunTorvexIDE(argc, argv); }
