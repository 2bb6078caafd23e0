// Saves a page over and over through the page's own save code, alternating between two large
// texts, until it is killed. The tests kill it at random moments and look at the file.

#include "shell/cFileItem.h"

#include <cstdio>
#include <string>

namespace {
std::string bigText(char fill) {
    std::string line(78, fill);
    std::string text;
    for (int i = 0; i < 50000; ++i)
        text += line + "\r\n";
    return text;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string texts[2] = {bigText('a'), bigText('b')};
    TFileItem page;
    std::string err;
    if (!page.LoadFromFile(argv[1], &err))
        return 1;
    for (unsigned i = 0;; ++i) {
        page.Text().Replace(texts[i % 2]);
        page.Text().ClearUndo();
        if (!page.SaveToFile(&err))
            return 1;
        // One line per finished save: the test knows which text is on disk.
        std::printf("%u\n", i);
        std::fflush(stdout);
    }
}
