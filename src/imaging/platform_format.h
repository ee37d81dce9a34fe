#pragma once
// Which of the common formats (the ones every stored type may hold) a picture's bytes are, told
// from their signature. Only these are ever told from content.
#include <QByteArray>

#include <optional>

namespace imaging {

enum class PlatformFormat { Bmp, Gif, Jpeg, Ico, Cur };

// The format whose signature the bytes start with; nullopt for anything else (a text, an SVG
// document, a PNG, ...).
std::optional<PlatformFormat> platformFormatOf(const QByteArray& bytes);

// Qt's reader for the format ("gif", "jpeg", "ico", "cur"); null for a BMP, which has a decoder of
// ours.
const char* qtFormatOf(PlatformFormat format);

} // namespace imaging
