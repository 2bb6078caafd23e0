#pragma once
// Which face of the results window shows: the message list or the usage summary. A page keeps
// the face it showed last, so the page list stores it too.

#include <cstdint>

/// The two faces of the results window.
enum class TResultsFace : uint8_t { Messages = 0, Summary = 1 };
