/*
 * Builds the small windows' surface with ramp::render, sized to the window and ordered bottom up
 * from its height in twips.
 */
#include "maintenance/small_window_surface.h"

#include "look/gradient_ramp.h"
#include "look/twips.h"

#include "program_pictures.h"

QPixmap smallWindowSurface(QSize pixels, const QColor& background) {
    using programPictures::Picture;
    return ramp::render(pixels, ramp::kSmallWindow, {twips(pixels.height()), 30, ramp::Order::BottomUp},
                        background, programPictures::pixmap(Picture::Background));
}
