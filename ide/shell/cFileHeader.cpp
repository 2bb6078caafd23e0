#include "shell/cFileHeader.h"

#include "platform/TextUtil.h"

namespace {
std::string padded(std::string value) {
    if (value.size() < 50)
        value.append(50 - value.size(), ' ');
    return value;
}
} // namespace

std::vector<std::string> FileHeaderLines(const TFileHeaderValues& v) {
    const std::string stars = "'****************************************************************";
    return {
        stars,
        "'*  Name    : " + padded(plat::toUpperAscii(v.FileName)) + "*",
        "'*  Author  : " + padded(v.Author) + "*",
        "'*  Notice  : " + padded("Copyright (c) " + std::to_string(v.Year) + " " + v.Copyright) +
            "*",
        "'*          : All Rights Reserved                               *",
        "'*  Date    : " + padded(v.Date) + "*",
        "'*  Version : " + padded("1.0") + "*",
        "'*  Notes   :                                                   *",
        "'*          :                                                   *",
        stars,
    };
}

std::string FileHeaderText(const TFileHeaderValues& v) {
    std::string text;
    for (const auto& line : FileHeaderLines(v))
        text += line + "\r\n";
    return text;
}
