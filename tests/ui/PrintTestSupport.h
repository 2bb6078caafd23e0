#pragma once
// Printing tests: a sample program long enough for several pages, and reading a printed PDF
// back with the poppler tools (text per page, pages as pictures).

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/Process.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace print_test {

/// A first base of fixtures whose members need the application object.
struct TQtApp {
    TQtApp() { testing_support::qtApp(); }
};

/// A program of about three pages: keywords, declared names, strings, comments and one line
/// far wider than the paper.
inline std::string sampleProgram(int lines = 130) {
    std::string s = "' Blink the LEDs of PORTB and count\r\n"
                    "Device 16F877A\r\n"
                    "Dim myvar As Byte, Total As Word\r\n"
                    "main:\r\n";
    for (int i = 0; s.size() < 100000 && i < lines - 6; ++i) {
        if (i == 20) {
            s += "\tprint \"";
            for (int k = 0; k < 40; ++k)
                s += "wide" + std::to_string(k) + " ";
            s += "TAILEND\"\r\n";
            continue;
        }
        s += i % 3 == 0 ? "\tprint at 1, 1, \"Count \", dec myvar ' show line " +
                              std::to_string(i) + "\r\n"
             : i % 3 == 1 ? "\tIf myvar > $7F Then high portb.0 Else low portb.0\r\n"
                          : "\tTotal = Total + myvar : myvar = myvar + 1\r\n";
    }
    s += "\tGoTo main\r\n";
    return s;
}

/// The text of each page of a PDF (pdftotext keeps the layout; pages end with a form feed).
inline std::vector<std::string> pdfPages(const std::string& pdf) {
    const auto r = plat::runProgram("pdftotext", {"-layout", pdf, "-"}, 120000);
    std::vector<std::string> pages;
    if (!r || r->exitCode != 0)
        return pages;
    size_t start = 0;
    for (size_t ff = r->output.find('\f'); ff != std::string::npos;
         ff = r->output.find('\f', start)) {
        pages.push_back(r->output.substr(start, ff - start));
        start = ff + 1;
    }
    return pages;
}

/// The pages of a PDF as pictures at the given resolution (pdftoppm), in order.
inline std::vector<QImage> pdfImages(const std::string& pdf, const std::string& folder,
                                     int dpi = 50) {
    std::vector<QImage> images;
    const std::string prefix = folder + "/page";
    const auto r =
        plat::runProgram("pdftoppm", {"-r", std::to_string(dpi), "-png", pdf, prefix}, 120000);
    if (!r || r->exitCode != 0)
        return images;
    std::vector<std::string> names;
    for (const plat::DirEntry& e : plat::listDir(folder))
        if (e.name.starts_with("page") && e.name.ends_with(".png"))
            names.push_back(folder + "/" + e.name);
    for (const std::string& n : names)
        images.emplace_back(QString::fromStdString(n));
    return images;
}

/// Pixels of a dark colour in which one channel stands out: 0 red, 1 green, 2 blue (navy text
/// counts as blue, green text as green).
inline int countTinted(const QImage& img, int channel) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
            const int other1 = c[(channel + 1) % 3], other2 = c[(channel + 2) % 3];
            if (c[channel] >= 80 && c[channel] - other1 >= 50 && c[channel] - other2 >= 50 &&
                other1 < 120 && other2 < 120)
                ++n;
        }
    return n;
}

/// Pixels that are not near white inside a rectangle of the image.
inline int inkIn(const QImage& img, const QRect& r) {
    int n = 0;
    const QRect box = r.intersected(img.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(img.pixel(x, y)) < 200)
                ++n;
    return n;
}

} // namespace print_test
