#pragma once
// The bytes of a source file and the text the editor shows: valid UTF-8 is shown as UTF-8,
// anything else as Latin-1; line ends become CR LF. Saving turns the text back into the same
// encoding, so a file the user did not change is written back byte for byte.

#include <string>
#include <string_view>

enum class TTextEncoding { Utf8, Latin1 };

struct TDecodedText {
    std::string Text; ///< UTF-8, every line end CR LF
    TTextEncoding Encoding = TTextEncoding::Utf8;
};

/// Line ends (CR LF, LF or a lone CR) all become CR LF; a missing final line end stays missing.
std::string ToCRLF(std::string_view text);

TDecodedText DecodeFileText(std::string_view bytes);
/// The same, taking the bytes over: a UTF-8 file whose line ends are CR LF already (the usual
/// case) becomes the text without a copy.
TDecodedText DecodeFileBytes(std::string bytes);

/// The file bytes of editor text (UTF-8) in the given encoding, line ends CR LF. Text that
/// Latin-1 cannot hold (a character above U+00FF was typed into a Latin-1 file) is written as
/// UTF-8 rather than losing characters, and encoding is changed to say so.
std::string EncodeFileText(std::string_view text, TTextEncoding& encoding);
