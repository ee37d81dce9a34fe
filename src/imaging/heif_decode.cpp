#include "imaging/heif_decode.h"

#include "imaging/decode_cap.h"
#include "imaging/picture_area.h"
#include "imaging/picture_fitting.h"

#include <libheif/heif.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace imaging {

namespace {

constexpr const char* kHevcBrands[] = {"heic", "heix", "heim", "heis"};
constexpr const char* kAv1Brand = "avif";
constexpr const char* kAnyCodingBrand = "mif1";

template <typename T, void (*Release)(T*)> struct Releaser {
    void operator()(T* p) const { Release(p); }
};
void releaseHandle(heif_image_handle* handle) {
    heif_image_handle_release(handle);
}
void releaseImage(heif_image* image) {
    heif_image_release(image);
}
using Context = std::unique_ptr<heif_context, Releaser<heif_context, heif_context_free>>;
using Handle = std::unique_ptr<heif_image_handle, Releaser<heif_image_handle, releaseHandle>>;
using Image = std::unique_ptr<heif_image, Releaser<heif_image, releaseImage>>;
using Options = std::unique_ptr<heif_decoding_options, Releaser<heif_decoding_options, heif_decoding_options_free>>;

// True when the file's main brand or one of its compatible brands is brand.
bool hasBrand(const QByteArray& bytes, const char* brand) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int length = int(std::min<qsizetype>(bytes.size(), INT_MAX));
    char main[4];
    heif_brand_to_fourcc(heif_read_main_brand(data, length), main);
    return std::memcmp(main, brand, 4) == 0 || heif_has_compatible_brand(data, length, brand) == 1;
}

bool isOfFamily(const QByteArray& bytes, QByteArrayView family) {
    const bool hevc = std::any_of(std::begin(kHevcBrands), std::end(kHevcBrands),
                                  [&](const char* brand) { return hasBrand(bytes, brand); });
    const bool av1 = hasBrand(bytes, kAv1Brand);
    if (family == "heic") return hevc;
    if (family == "avif") return av1;
    return hevc || av1 || hasBrand(bytes, kAnyCodingBrand);
}

// What a pixel costs at most while it is decoded: first the coded planes (taken as full-size, as
// 4:4:4 has them) and the RGB picture made from them are held, then that picture and the copy handed
// back.
int bytesPerPixel(const heif_image_handle* handle, bool alpha) {
    const int sample = heif_image_handle_get_luma_bits_per_pixel(handle) > 8 ? 2 : 1;
    const int planes = sample * (alpha ? 4 : 3);
    const int rgb = alpha ? 4 : 3;
    return std::max(planes + rgb, 2 * rgb);
}

DecodeResult refusedBy(const heif_error& error) {
    return DecodeResult::refused(QStringLiteral("HEIF: %1").arg(QString::fromUtf8(error.message)));
}

} // namespace

void prepareHeif() {
    // Only a process that meets a HEIF file pays for setting libheif up.
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

DecodeResult decodeWithHeif(const QByteArray& bytes, const char* family, const QSize& box, PictureArea& area,
                            const DeclareSize& declare) {
    prepareHeif();
    // The twelve bytes of the file type box are what the brands are read from.
    if (bytes.size() < 12 || !isOfFamily(bytes, family))
        return DecodeResult::refused(QStringLiteral("not a %1 picture").arg(QLatin1String(family)));
    const Context context(heif_context_alloc());
    if (!context) return DecodeResult::refused(QStringLiteral("no memory for libheif"));
    // Tiles are decoded on this thread: the process's budget counts what one thread holds.
    heif_context_set_max_decoding_threads(context.get(), 0);
    heif_error error =
        heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr);
    if (error.code != heif_error_Ok) return refusedBy(error);
    heif_image_handle* handleOut = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &handleOut);
    const Handle handle(handleOut);
    if (error.code != heif_error_Ok) return refusedBy(error);

    // The size once the file's own rotation and cropping are applied: the picture as it is seen.
    const QSize natural(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    if (!fitsDecodeCap(natural, bytesPerPixel(handle.get(), alpha))) {
        return DecodeResult::refused(QStringLiteral("the HEIF picture is %1 x %2, over the decode cap")
                                         .arg(natural.width())
                                         .arg(natural.height()));
    }
    declare(natural);

    const Options options(heif_decoding_options_alloc());
    if (!options) return DecodeResult::refused(QStringLiteral("no memory for libheif"));
    options->convert_hdr_to_8bit = 1;
    heif_image* imageOut = nullptr;
    error = heif_decode_image(handle.get(), &imageOut, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    const Image image(imageOut);
    if (error.code != heif_error_Ok) return refusedBy(error);

    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const QSize decoded(heif_image_get_width(image.get(), heif_channel_interleaved),
                        heif_image_get_height(image.get(), heif_channel_interleaved));
    if (!pixels || decoded != natural)
        return DecodeResult::refused(QStringLiteral("HEIF decoded to another size than its header said"));
    const QImage::Format format = !alpha ? QImage::Format_RGB888
                                  : heif_image_is_premultiplied_alpha(image.get())
                                      ? QImage::Format_RGBA8888_Premultiplied
                                      : QImage::Format_RGBA8888;
    // libheif's pixels, read where they lie; what is handed back is copied into the area.
    const QImage picture(pixels, natural.width(), natural.height(), stride, format);
    QImage result = area.adopt(fitInto(picture, box));
    if (result.isNull()) return DecodeResult::refused(QStringLiteral("no memory for the decoded picture"));
    return {result, natural, {}, false};
}

} // namespace imaging
