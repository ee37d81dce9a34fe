#pragma once
// A walk over a GIF's blocks, to learn what decoding it would take without decoding it.
#include <QByteArray>
#include <QSize>

#include <optional>

namespace imaging {

// The area a GIF's frames are laid on: its logical screen, widened to take in every frame's image
// descriptor (a frame may lie partly outside the screen). The walk stops at the trailer, at the end
// of the bytes or at a block no decoder would read further than. nullopt when bytes are not a GIF.
std::optional<QSize> gifCanvasSize(const QByteArray& bytes);

} // namespace imaging
