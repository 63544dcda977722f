// The PNG (libpng), JPEG (libjpeg-turbo), GIF (giflib) and TIFF (libtiff) image filters.
#include "gui/graphics/uimagecodecs.h"

#include "base/onetimeprocedure.h"
#include "collect/ffiletype.h"
#include "collect/fstream.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/ugraphicfilehandler.h"
#include "gui/graphics/uimagefilter.h"
#include "gui/os/ossurface.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>

namespace vorn {

namespace {

// Decodes and encodes four picture formats through memory buffers and enters them in the file-type
// and image-filter registries. decodeImage detects the type from the content when none is given;
// importWith then reads the stream into a vector, and the format's import function fills a 32-bit
// premultiplied bitmap in blue, green, red, alpha order. encodeImage goes the other way:
// pixelsToWrite supplies the rows, and the export functions write to the stream only once the
// whole picture is encoded. Types are compared by address, so the four static FFileType objects
// act as keys throughout.
enum class Codec
{
    kPng,
    kJpeg,
    kGif,
    kTiff,
};

// The largest ratio deflate reaches; a PNG whose rows need more than this many times its file
// size cannot be real.
constexpr int64_t kMaxDeflateRatio = 1032;

// Reads the rest of the stream; false when it is larger than kMaxImageFileBytes or cannot be
// held in memory.
bool readAll(FStream& input, std::vector<uint8_t>& bytes)
{
    try {
        bytes.clear();
        uint8_t chunk[65536];
        for (;;) {
            // A read error ends the loop just as the end of the stream does, so a short buffer is
            // left for the decoders to judge.
            const int64_t n = input.readRaw(chunk, sizeof(chunk));
            if (n <= 0)
                return true;
            // Tested before the insert, so the vector never holds more than the limit.
            if (int64_t(bytes.size()) + n > kMaxImageFileBytes)
                return false;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool writeAll(FStream& output, const uint8_t* data, size_t size)
{
    // A partial write counts as a failure.
    return output.writeRaw(data, int64_t(size)) == int64_t(size);
}

// The sides are bounded before they are multiplied, and the product is formed in 64 bits. Zero and
// negative sides fail.
bool plausibleSize(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

// A new zero-filled 32-bit bitmap, or null when the pixels cannot be had.
UDIBitmap* newImageBitmap(int32_t width, int32_t height)
{
    UDIBitmap* bitmap = new (std::nothrow) UDIBitmap(Point(width, height), 32);
    // The object can exist without pixels, so a non-null pointer alone does not count as success.
    if (bitmap && !bitmap->hasPixels()) {
        bitmap->release();
        return nullptr;
    }
    return bitmap;
}

// The 32-bit pixels of the bitmap to write from, or null (also for a UDIBitmap without pixels):
// the bitmap itself when it is a 32-bit UDIBitmap (its drawing-layer surface flushed into the
// rows), else a converted copy in scratch.
UDIBitmap* pixelsToWrite(UBitmap& bitmap, IPtr<UDIBitmap>& scratch)
{
    if (bitmap.isTypeOf("UDIBitmap", true)) {
        UDIBitmap& dib = static_cast<UDIBitmap&>(bitmap);
        if (!dib.hasPixels())
            return nullptr;
        if (dib.getBitsPerPixel() == 32) {
            if (OsSurface* surface = dib.getHandle())
                surface->pixels();
            return &dib;
        }
    }
    // Reached by other kinds of bitmap and by a UDIBitmap of another depth. The caller owns
    // scratch, so the returned pointer stays valid after this function ends.
    scratch = IPtr<UDIBitmap>::adopt(new (std::nothrow) UDIBitmap(&bitmap));
    return scratch && scratch->hasPixels() && scratch->getBitsPerPixel() == 32 ? scratch.get() : nullptr;
}

// Straight (not premultiplied) blue, green, red, alpha of a premultiplied pixel.
void unpremultiply(const uint8_t* in, uint8_t* out)
{
    // Adding a / 2 rounds to the nearest value: colour 64 at alpha 128 gives (64 * 255 + 64) / 128
    // = 128. Alpha 0 gives black instead of a division by zero. The result fits a byte because a
    // premultiplied colour is at most its alpha, and a colour equal to its alpha gives 255.
    const uint32_t a = in[3];
    for (int i = 0; i < 3; ++i)
        out[i] = a == 0 ? 0 : uint8_t(a == 255 ? in[i] : (uint32_t(in[i]) * 255 + a / 2) / a);
    out[3] = uint8_t(a);
}

// ---- PNG ----

UDIBitmap* importPng(const std::vector<uint8_t>& bytes)
{
    png_image image;
    // libpng's simplified interface expects a zeroed structure with the version set before the
    // first call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return nullptr;
    const int64_t width = image.width;
    const int64_t height = image.height;
    // The least a row can take is a filter byte and one bit per pixel. A picture of 800 by 600
    // needs 600 * (1 + 100) = 60600 bytes, and 60600 / 1032 is 58, so a file shorter than 58 bytes
    // is refused before any bitmap is allocated.
    const int64_t leastRowBytes = height * (1 + (width + 7) / 8);
    if (!plausibleSize(width, height) || leastRowBytes / kMaxDeflateRatio > int64_t(bytes.size())) {
        // A successful begin leaves libpng state behind, which the early exits must free.
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_BGRA;
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(newImageBitmap(int32_t(width), int32_t(height)));
    if (!bitmap) {
        png_image_free(&image);
        return nullptr;
    }
    // The format matches the byte order of the bitmap's rows, so libpng decodes straight into
    // them, using the bitmap's own stride.
    const int ok = png_image_finish_read(&image, nullptr, bitmap->getRow(0), bitmap->getStride(), nullptr);
    png_image_free(&image);
    if (!ok)
        return nullptr;
    // libpng delivers straight alpha for this format, while the bitmap keeps its colours
    // multiplied by alpha.
    bitmap->premultiplyAlpha();
    // Hands the one reference to the caller; on the failures above the smart pointer released the
    // bitmap.
    return bitmap.detach();
}

bool exportPng(UDIBitmap& bitmap, FStream& output)
{
    const int32_t width = bitmap.getWidth();
    const int32_t height = bitmap.getHeight();
    std::vector<uint8_t> straight;
    try {
        straight.resize(size_t(width) * size_t(height) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // PNG stores straight alpha, so each pixel is converted into a separate buffer and the
    // caller's bitmap stays as it is. The buffer has no gaps between rows, hence the stride of
    // width * 4 below.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = bitmap.getRow(y);
        uint8_t* out = straight.data() + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x)
            unpremultiply(in + x * 4, out + x * 4);
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // This libpng macro takes the structure itself, not its address. It runs a whole compression
    // pass just to learn the size; the second call then stores the result.
    if (!png_image_write_get_memory_size(image, size, 0, straight.data(), width * 4, nullptr))
        return false;
    std::vector<uint8_t> encoded;
    try {
        encoded.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // size goes in as the capacity and comes out as the number of bytes written, which is why size
    // and not encoded.size() goes to writeAll.
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, straight.data(), width * 4, nullptr))
        return false;
    return writeAll(output, encoded.data(), size);
}

// ---- JPEG ----

// The state of one libjpeg run; the library's errors jump back to the run's start, so the
// run keeps everything it must clean up here rather than in locals.
struct JpegRun
{
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    bool truncated = false;
};

// libjpeg requires that its error handler does not return. client_data holds the address of a
// JpegReader or JpegWriter, read here as its JpegRun, so JpegRun must stay their first base.
[[noreturn]] void onJpegError(j_common_ptr info)
{
    std::longjmp(static_cast<JpegRun*>(info->client_data)->jump, 1);
}

// A negative level is a warning, the others are trace messages. At a premature end libjpeg only
// warns and supplies an end marker itself, so without this flag a cut file would pass as whole.
// Other warnings are dropped and decoding goes on.
void onJpegMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        static_cast<JpegRun*>(info->client_data)->truncated = true;
}

// Lives on the heap, so bitmap keeps its current value across a jump; a local variable changed
// after setjmp would be indeterminate then.
struct JpegReader : JpegRun
{
    jpeg_decompress_struct info;
    UDIBitmap* bitmap = nullptr;
    std::vector<uint8_t> line;
};

// Runs the decoder into reader.bitmap; false after a library error or a truncated stream.
bool decodeJpeg(JpegReader& reader, const std::vector<uint8_t>& bytes)
{
    // Sets the jump target anew, so a library error in the calls below becomes a plain false and
    // importJpeg can still destroy the decoder and release the bitmap.
    if (setjmp(reader.jump))
        return false;
    jpeg_read_header(&reader.info, TRUE);
    if (!plausibleSize(reader.info.image_width, reader.info.image_height))
        return false;
    // libjpeg does not convert CMYK to RGB, so those files are decoded as CMYK and converted row
    // by row below. The rest come out directly in the bitmap's byte order with alpha 255.
    const bool cmyk = reader.info.jpeg_color_space == JCS_CMYK || reader.info.jpeg_color_space == JCS_YCCK;
    reader.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&reader.info);
    const int32_t width = int32_t(reader.info.output_width);
    // Stored in the reader at once, so importJpeg can release it if a later row fails.
    reader.bitmap = newImageBitmap(width, int32_t(reader.info.output_height));
    if (!reader.bitmap)
        return false;
    if (cmyk)
        reader.line.resize(size_t(width) * 4);
    while (reader.info.output_scanline < reader.info.output_height) {
        uint8_t* row = reader.bitmap->getRow(int32_t(reader.info.output_scanline));
        // CMYK rows go through the side buffer; other rows are decoded in place.
        JSAMPROW target = cmyk ? reader.line.data() : row;
        if (jpeg_read_scanlines(&reader.info, &target, 1) != 1)
            return false;
        if (cmyk) {
            // Adobe writes CMYK inverted; so do the programs whose files carry its marker.
            const bool inverted = reader.info.saw_Adobe_marker;
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = reader.line.data() + x * 4;
                uint32_t c = p[0], m = p[1], ye = p[2], k = p[3];
                // The formula below needs inverted values, where 255 means no ink, so files
                // without the marker are flipped first. An ink value of 0 becomes 255, and with k
                // at 128 the colour is 255 * 128 / 255 = 128.
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    ye = 255 - ye;
                    k = 255 - k;
                }
                row[x * 4 + 0] = uint8_t(ye * k / 255);
                row[x * 4 + 1] = uint8_t(m * k / 255);
                row[x * 4 + 2] = uint8_t(c * k / 255);
                row[x * 4 + 3] = 255;
            }
        }
    }
    jpeg_finish_decompress(&reader.info);
    // A truncated stream still gets through all its rows, so only the flag tells it from a whole
    // one.
    return !reader.truncated;
}

UDIBitmap* importJpeg(const std::vector<uint8_t>& bytes)
{
    auto reader = std::unique_ptr<JpegReader>(new (std::nothrow) JpegReader);
    if (!reader)
        return nullptr;
    // jpeg_std_error fills the whole handler table, so the two own handlers must be set after it.
    // All of this has to precede jpeg_create_decompress, which can already raise an error and
    // which keeps err and client_data while it clears the rest.
    reader->info.err = jpeg_std_error(&reader->errors);
    reader->errors.error_exit = &onJpegError;
    reader->errors.emit_message = &onJpegMessage;
    reader->info.client_data = reader.get();
    // Catches errors from creating the decoder and setting its source, before decodeJpeg installs
    // its own target.
    if (setjmp(reader->jump))
        return nullptr;
    jpeg_create_decompress(&reader->info);
    jpeg_mem_src(&reader->info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // The memory manager exists only once the decoder has been created, so the limit cannot be set
    // earlier.
    reader->info.mem->max_memory_to_use = long(kMaxImageFileBytes);
    const bool ok = decodeJpeg(*reader, bytes);
    jpeg_destroy_decompress(&reader->info);
    // Destroying the decoder frees the library's memory but not the bitmap, which the failed run
    // has to release itself.
    if (!ok) {
        if (reader->bitmap)
            reader->bitmap->release();
        return nullptr;
    }
    reader->bitmap->markModified();
    // The reader holds a raw pointer, so its destruction leaves the reference to the caller.
    return reader->bitmap;
}

// The library sets buffer and size through the addresses given to jpeg_mem_dest; the values count
// once compression has finished.
struct JpegWriter : JpegRun
{
    jpeg_compress_struct info;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

bool encodeJpeg(JpegWriter& writer, UDIBitmap& bitmap, int quality)
{
    // As in decodeJpeg, an error lands here, so exportJpeg still gets to destroy the compressor.
    if (setjmp(writer.jump))
        return false;
    writer.info.image_width = JDIMENSION(bitmap.getWidth());
    writer.info.image_height = JDIMENSION(bitmap.getHeight());
    writer.info.input_components = 4;
    // The fourth byte of each pixel is ignored, so the rows go in unconverted. The colours are
    // premultiplied, so a translucent picture comes out as if laid over black.
    writer.info.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on in_color_space, which must be set before, and they include a quality,
    // so jpeg_set_quality has to come after.
    jpeg_set_defaults(&writer.info);
    jpeg_set_quality(&writer.info, quality, TRUE);
    jpeg_start_compress(&writer.info, TRUE);
    while (writer.info.next_scanline < writer.info.image_height) {
        JSAMPROW row = bitmap.getRow(int32_t(writer.info.next_scanline));
        jpeg_write_scanlines(&writer.info, &row, 1);
    }
    jpeg_finish_compress(&writer.info);
    return true;
}

bool exportJpeg(UDIBitmap& bitmap, FStream& output)
{
    auto writer = std::unique_ptr<JpegWriter>(new (std::nothrow) JpegWriter);
    if (!writer)
        return false;
    writer->info.err = jpeg_std_error(&writer->errors);
    writer->errors.error_exit = &onJpegError;
    writer->errors.emit_message = &onJpegMessage;
    writer->info.client_data = writer.get();
    if (setjmp(writer->jump))
        return false;
    jpeg_create_compress(&writer->info);
    jpeg_mem_dest(&writer->info, &writer->buffer, &writer->size);
    bool ok = encodeJpeg(*writer, bitmap, 90);
    jpeg_destroy_compress(&writer->info);
    // Nothing reaches the stream unless the compression ran to its end.
    ok = ok && writer->buffer && writeAll(output, writer->buffer, writer->size);
    // The library allocates the buffer with malloc, so it goes back through free, which also
    // accepts null.
    std::free(writer->buffer);
    return ok;
}

// ---- GIF ----

struct ByteReader
{
    // Borrowed, not owned: the vector must outlive the open GIF file.
    const std::vector<uint8_t>* bytes;
    size_t position = 0;
};

// Copies what is left when less than count remains: with 10 bytes left and 13 wanted it returns
// 10, and giflib treats the shortfall as an error. position never passes the size, so the
// subtraction cannot wrap.
int readGifBytes(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* reader = static_cast<ByteReader*>(gif->UserData);
    const size_t left = reader->bytes->size() - reader->position;
    const size_t n = count < 0 ? 0 : std::min(size_t(count), left);
    if (n == 0)
        return 0;
    std::memcpy(buffer, reader->bytes->data() + reader->position, n);
    reader->position += n;
    return int(n);
}

// Appends to the vector behind UserData. An exception must not travel through giflib's C code, so
// a failed allocation is reported as nothing written, which the library takes as a write error.
int writeGifBytes(GifFileType* gif, const GifByteType* buffer, int count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    try {
        out->insert(out->end(), buffer, buffer + count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return count;
}

// Decodes the first picture of the open file onto a transparent canvas of the screen's size.
UDIBitmap* decodeGif(GifFileType* gif)
{
    // Palette indices run from 0 to 255, so -1 matches none of them.
    int transparent = -1;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    // Goes through the records up to the first picture or the end of the file, looking at the
    // extensions on the way.
    do {
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return nullptr;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return nullptr;
            // block[0] is the length of the data, bit 0 of block[1] says whether there is a
            // transparent colour, and block[4] is its index. A later control block replaces an
            // earlier one, also when it switches transparency off.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            // The remaining data blocks have to be read up to the null that ends them before the
            // next record can be fetched.
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return nullptr;
        }
    } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
    if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR)
        return nullptr;
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    // Without a screen size the canvas reaches to the picture's far edge: Left 10 and Width 50
    // give a canvas 60 wide.
    const int64_t canvasWidth = gif->SWidth > 0 ? gif->SWidth : desc.Left + desc.Width;
    const int64_t canvasHeight = gif->SHeight > 0 ? gif->SHeight : desc.Top + desc.Height;
    // The picture is checked apart from the canvas because its width sizes the line buffer, and a
    // negative offset would point before the start of a row.
    if (!map || !plausibleSize(canvasWidth, canvasHeight) || !plausibleSize(desc.Width, desc.Height) ||
        desc.Left < 0 || desc.Top < 0)
        return nullptr;
    IPtr<UDIBitmap> bitmap =
        IPtr<UDIBitmap>::adopt(newImageBitmap(int32_t(canvasWidth), int32_t(canvasHeight)));
    std::vector<GifByteType> line;
    try {
        line.resize(size_t(desc.Width));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!bitmap)
        return nullptr;
    // An interlaced picture stores its rows in four passes. For ten rows the order is 0, 8, then
    // 4, then 2, 6, then 1, 3, 5, 7, 9.
    static const int kPassStart[] = {0, 4, 2, 1};
    static const int kPassStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = desc.Interlace ? kPassStart[pass] : 0;
        const int step = desc.Interlace ? kPassStep[pass] : 1;
        for (int y = start; y < desc.Height; y += step) {
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                return nullptr;
            uint8_t* row = bitmap->getRow(desc.Top + y);
            // A row outside the canvas is skipped only after its line has been read, which keeps
            // the decoder in step with the data.
            if (!row)
                continue;
            // The second condition cuts off the part of the picture that sticks out past the right
            // edge.
            for (int x = 0; x < desc.Width && desc.Left + x < canvasWidth; ++x) {
                const int index = line[size_t(x)];
                // The canvas starts zero-filled, so a skipped pixel stays transparent. An index
                // beyond the palette is skipped too, as it would read past the colour table.
                if (index == transparent || index >= map->ColorCount)
                    continue;
                const GifColorType& colour = map->Colors[index];
                uint8_t* p = row + (desc.Left + x) * 4;
                // Pixels are either fully opaque or left at zero, so the result is already
                // premultiplied.
                p[0] = colour.Blue;
                p[1] = colour.Green;
                p[2] = colour.Red;
                p[3] = 255;
            }
        }
    }
    bitmap->markModified();
    return bitmap.detach();
}

UDIBitmap* importGif(const std::vector<uint8_t>& bytes)
{
    ByteReader reader{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, &readGifBytes, &error);
    if (!gif)
        return nullptr;
    // The bitmap does not depend on the open file, which is closed whether decoding worked or not.
    UDIBitmap* bitmap = decodeGif(gif);
    DGifCloseFile(gif, &error);
    return bitmap;
}

// Quantises to at most 255 colours; pixels with less than half opacity take index 255, the
// transparent one, when there are any.
bool exportGif(UDIBitmap& bitmap, FStream& output)
{
    const int32_t width = bitmap.getWidth();
    const int32_t height = bitmap.getHeight();
    // GIF stores its sides in 16 bits.
    if (width > 65535 || height > 65535)
        return false;
    const size_t count = size_t(width) * size_t(height);
    std::vector<GifByteType> red, green, blue, indices;
    std::vector<uint8_t> encoded;
    try {
        red.resize(count);
        green.resize(count);
        blue.resize(count);
        indices.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    bool anyTransparent = false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = bitmap.getRow(y);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t straight[4];
            // The colours of nearly transparent pixels take part in the quantising too, although
            // their indices are replaced afterwards.
            unpremultiply(in + x * 4, straight);
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            blue[i] = straight[0];
            green[i] = straight[1];
            red[i] = straight[2];
            anyTransparent = anyTransparent || straight[3] < 128;
        }
    }
    GifColorType colours[256];
    std::memset(colours, 0, sizeof(colours));
    // Asking for 255 colours keeps index 255 free for transparency; the memset above leaves its
    // entry black.
    int mapSize = 255;
    if (GifQuantizeBuffer(unsigned(width), unsigned(height), &mapSize, red.data(), green.data(), blue.data(),
                          indices.data(), colours) == GIF_ERROR)
        return false;
    // Must follow the quantising, which assigns an index to each pixel and would overwrite these.
    // The limit is the one used for anyTransparent: alpha 127 is transparent, 128 is not.
    if (anyTransparent)
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = bitmap.getRow(y);
            for (int32_t x = 0; x < width; ++x)
                if (in[x * 4 + 3] < 128)
                    indices[size_t(y) * size_t(width) + size_t(x)] = 255;
        }
    // giflib accepts only a power of two as the number of colours, so the whole table of 256 is
    // passed on.
    ColorMapObject* map = GifMakeMapObject(256, colours);
    if (!map)
        return false;
    int error = 0;
    GifFileType* gif = EGifOpen(&encoded, &writeGifBytes, &error);
    bool ok = gif != nullptr;
    if (ok) {
        // The version is written together with the screen descriptor, so it has to be chosen
        // first. The control extension needs the newer version, hence the flag.
        EGifSetGifVersion(gif, anyTransparent);
        ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
        // A control extension applies to the picture that follows it, so it goes before the image
        // descriptor. It asks for no delay and names 255 as the transparent index.
        if (ok && anyTransparent) {
            GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, 255};
            GifByteType block[4];
            const size_t length = EGifGCBToExtension(&control, block);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), block) == GIF_OK;
        }
        ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int32_t y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif, indices.data() + size_t(y) * size_t(width), width) == GIF_OK;
        // Closing stands first in the condition so that it also runs after a failure and frees
        // gif. It writes the file's trailer as well, so its own result counts.
        ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    }
    GifFreeMapObject(map);
    return ok && writeAll(output, encoded.data(), encoded.size());
}

// ---- TIFF ----

// A file in memory for libtiff: the read bytes, or the bytes written so far.
struct TiffMemory
{
    std::vector<uint8_t> bytes;
    // May lie past the end of bytes after a seek: a read there returns 0, and a write fills the
    // gap with zeros.
    uint64_t position = 0;
};

tmsize_t readTiff(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<TiffMemory*>(handle);
    if (size <= 0 || file->position >= file->bytes.size())
        return 0;
    // position is below the size here, so the difference cannot wrap, and a read near the end
    // comes back short.
    const uint64_t n = std::min(uint64_t(size), uint64_t(file->bytes.size()) - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, size_t(n));
    file->position += n;
    return tmsize_t(n);
}

tmsize_t writeTiff(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<TiffMemory*>(handle);
    if (size <= 0)
        return 0;
    // Writes may overlap the existing bytes: with 8 bytes held, position 6 and size 4, end is 10,
    // so two bytes are replaced and two added. libtiff relies on this when it goes back to fill in
    // offsets.
    const uint64_t end = file->position + uint64_t(size);
    if (end > uint64_t(kMaxImageFileBytes))
        return 0;
    // Exceptions must not pass through libtiff's C code, so a failed allocation is reported as
    // nothing written.
    try {
        if (end > file->bytes.size())
            file->bytes.resize(size_t(end));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::memcpy(file->bytes.data() + file->position, buffer, size_t(size));
    file->position = end;
    return size;
}

toff_t seekTiff(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<TiffMemory*>(handle);
    const int64_t base = whence == SEEK_CUR ? int64_t(file->position)
                         : whence == SEEK_END ? int64_t(file->bytes.size())
                                              : 0;
    // The unsigned offset is read as signed, so a seek from the current position or the end can go
    // backwards. A target out of range leaves position where it was.
    const int64_t target = base + int64_t(offset);
    if (target < 0 || target > kMaxImageFileBytes)
        return toff_t(-1);
    file->position = uint64_t(target);
    return toff_t(target);
}

// Nothing to close: the TiffMemory belongs to the function that opened it.
int closeTiff(thandle_t) { return 0; }

toff_t sizeTiff(thandle_t handle) { return toff_t(static_cast<TiffMemory*>(handle)->bytes.size()); }

// Returning 0 says that the file cannot be mapped, so libtiff reads through readTiff.
int mapTiff(thandle_t, void**, toff_t*) { return 0; }

void unmapTiff(thandle_t, void*, toff_t) {}

// Returning 1 tells libtiff that the message has been dealt with, so its global handlers are not
// called.
int silentTiffMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The handle keeps the address of file, which must therefore outlive it. The options are only
// needed while opening and are freed right after, whether that worked or not.
TIFF* openTiff(TiffMemory& file, const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, &silentTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &silentTiffMessage, nullptr);
    // Bounds what one size field in the file can make libtiff allocate.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxImageFileBytes));
    TIFF* tiff = TIFFClientOpenExt("image", mode, &file, &readTiff, &writeTiff, &seekTiff, &closeTiff, &sizeTiff,
                                   &mapTiff, &unmapTiff, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

UDIBitmap* importTiff(std::vector<uint8_t>&& bytes)
{
    TiffMemory file;
    file.bytes = std::move(bytes);
    // The "m" turns off memory mapping.
    TIFF* tiff = openTiff(file, "rm");
    if (!tiff)
        return nullptr;
    uint32_t width = 0, height = 0;
    char message[1024];
    IPtr<UDIBitmap> bitmap;
    // The checks run from cheap to costly, and the bitmap is allocated only when libtiff says it
    // can convert the picture. message receives the reason for a refusal and is not used.
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) &&
        plausibleSize(width, height) && TIFFRGBAImageOK(tiff, message))
        bitmap = IPtr<UDIBitmap>::adopt(newImageBitmap(int32_t(width), int32_t(height)));
    // The pixels of a 32-bit bitmap of this width lie row after row without gaps.
    const bool ok = bitmap && TIFFReadRGBAImageOriented(tiff, width, height,
                                                        reinterpret_cast<uint32_t*>(bitmap->getRow(0)),
                                                        ORIENTATION_TOPLEFT, 1);
    // Closed before the result is looked at, so both outcomes free the handle.
    TIFFClose(tiff);
    if (!ok)
        return nullptr;
    // libtiff hands out red, green, blue, alpha with the alpha already associated.
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = bitmap->getRow(int32_t(y));
        // Exchanges red and blue to reach the bitmap's order; green and alpha are already in
        // place.
        for (uint32_t x = 0; x < width; ++x, p += 4)
            std::swap(p[0], p[2]);
    }
    bitmap->markModified();
    return bitmap.detach();
}

bool exportTiff(UDIBitmap& bitmap, FStream& output)
{
    const uint32_t width = uint32_t(bitmap.getWidth());
    const uint32_t height = uint32_t(bitmap.getHeight());
    TiffMemory file;
    TIFF* tiff = openTiff(file, "w");
    if (!tiff)
        return false;
    // Declares the fourth sample as premultiplied alpha, so the rows need no unpremultiply, unlike
    // for PNG and GIF.
    const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
    // The tags must be set before the first scanline. The strip size comes last because libtiff
    // works it out from the width, samples and bits set before it.
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4) && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    std::vector<uint8_t> line;
    try {
        line.resize(size_t(width) * 4);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    for (uint32_t y = 0; ok && y < height; ++y) {
        const uint8_t* in = bitmap.getRow(int32_t(y));
        for (uint32_t x = 0; x < width; ++x) {
            line[x * 4 + 0] = in[x * 4 + 2];
            line[x * 4 + 1] = in[x * 4 + 1];
            line[x * 4 + 2] = in[x * 4 + 0];
            line[x * 4 + 3] = in[x * 4 + 3];
        }
        ok = TIFFWriteScanline(tiff, line.data(), y, 0) == 1;
    }
    // TIFFClose returns nothing, so the pending data is flushed first, where a failure can still
    // be noticed.
    ok = ok && TIFFFlush(tiff) == 1;
    TIFFClose(tiff);
    return ok && writeAll(output, file.bytes.data(), file.bytes.size());
}

// ---- filters ----

UDIBitmap* importWith(Codec codec, FStream& input)
{
    std::vector<uint8_t> bytes;
    // No format has an empty picture, and an empty vector has no data pointer to hand on.
    if (!readAll(input, bytes) || bytes.empty())
        return nullptr;
    switch (codec) {
    case Codec::kPng:
        return importPng(bytes);
    case Codec::kJpeg:
        return importJpeg(bytes);
    case Codec::kGif:
        return importGif(bytes);
    case Codec::kTiff:
        // TiffMemory owns its bytes, so the vector is moved and the file is not held in memory
        // twice.
        return importTiff(std::move(bytes));
    }
    return nullptr;
}

const FFileType* detectForRegistry(const uint8_t* bytes, int32_t count) { return detectImageType(bytes, count); }

} // namespace

namespace {

// What the codec module tells of each format it decodes, in the order it lists them: the
// description, the extension list in the "*.EXT;*.EXT" form and the MIME type. Every format it
// decodes it can also encode. The Mac type is what file-type records compare.
struct ImageDecoderInfo
{
    const char16_t* description;
    const char16_t* macText;
    const char16_t* extensions;
    const char16_t* mimeType;
};

// The four type functions pick their entries by fixed index, 0 for PNG to 3 for TIFF, so the order
// matters.
constexpr ImageDecoderInfo kDecoders[] = {
    {u"PNG", u"PNGf", u"*.PNG", u"image/png"},
    {u"JPEG", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg"},
    {u"GIF", u"GIFf", u"*.GIF", u"image/gif"},
    {u"TIFF", u"TIFF", u"*.TIF;*.TIFF", u"image/tiff"},
};

// The second spelling of the list, else the first: the type's extension is the first one, and
// its Unix type keeps the long spelling ("jpeg", "tiff") so that those files find the type too.
std::u16string unixExtension(const char16_t* list)
{
    const std::u16string text(list);
    const size_t separator = text.find(u';');
    if (separator == std::u16string::npos)
        return firstListedExtension(list);
    // "*.TIF;*.TIFF" passes on "*.TIFF" and gives "TIFF". The JPEG list passes on three spellings,
    // of which the first, "JPEG", is kept.
    return firstListedExtension(text.c_str() + separator + 1);
}

FFileType decoderType(const ImageDecoderInfo& decoder)
{
    const std::u16string extension = firstListedExtension(decoder.extensions);
    const std::u16string unix = unixExtension(decoder.extensions);
    return FFileType(decoder.description, decoder.macText, extension.c_str(), unix.c_str(), decoder.mimeType);
}

} // namespace

// Removes each "*." and then cuts at the first semicolon: "*.JPG;*.JPEG" becomes "JPG;JPEG" and
// then "JPG". A null list gives an empty string.
std::u16string firstListedExtension(const char16_t* list)
{
    if (!list)
        return {};
    std::u16string text(list);
    // The search goes on from the place of the erasure, since the following text has moved there.
    for (size_t at = text.find(u"*."); at != std::u16string::npos; at = text.find(u"*.", at))
        text.erase(at, 2);
    const size_t separator = text.find(u';');
    // A list that starts with a semicolon is not cut, which would leave it empty.
    if (separator != std::u16string::npos && separator > 0)
        text.erase(separator);
    return text;
}

// Built on the first call, so it can be used during static initialisation whatever the order of
// the source files. Later calls return the same object, on whose address codecOf relies; the three
// functions after it work alike.
const FFileType& pngImageType()
{
    static const FFileType type(decoderType(kDecoders[0]));
    return type;
}

const FFileType& jpegImageType()
{
    static const FFileType type(decoderType(kDecoders[1]));
    return type;
}

const FFileType& gifImageType()
{
    static const FFileType type(decoderType(kDecoders[2]));
    return type;
}

const FFileType& tiffImageType()
{
    static const FFileType type(decoderType(kDecoders[3]));
    return type;
}

// Compares the first bytes with the signatures of the four formats. Each test checks count first,
// so a short buffer is never read past its end and simply matches fewer formats.
const FFileType* detectImageType(const uint8_t* bytes, int32_t count)
{
    if (!bytes)
        return nullptr;
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (count >= 8 && std::memcmp(bytes, kPng, 8) == 0)
        return &pngImageType();
    if (count >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return &jpegImageType();
    if (count >= 6 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0))
        return &gifImageType();
    // TIFF comes in two byte orders, II and MM, and in two variants: the asterisk is the number 42
    // of classic TIFF, the plus sign the 43 of BigTIFF.
    if (count >= 4 && (std::memcmp(bytes, "II*\0", 4) == 0 || std::memcmp(bytes, "MM\0*", 4) == 0 ||
                       std::memcmp(bytes, "II+\0", 4) == 0 || std::memcmp(bytes, "MM\0+", 4) == 0))
        return &tiffImageType();
    return nullptr;
}

namespace {

// The codec of one of the four types; null for any other type.
const Codec* codecOf(const FFileType* type)
{
    // Kept in the same order as types below, since one index serves both. Being static, the
    // elements can be returned by pointer.
    static const Codec kCodecs[] = {Codec::kPng, Codec::kJpeg, Codec::kGif, Codec::kTiff};
    const FFileType* types[] = {&pngImageType(), &jpegImageType(), &gifImageType(), &tiffImageType()};
    // Only the address counts: another FFileType with the same contents is not recognised, and
    // null matches nothing.
    for (size_t i = 0; i < std::size(types); ++i)
        if (type == types[i])
            return &kCodecs[i];
    return nullptr;
}

} // namespace

bool isCodecImageType(const FFileType& type)
{
    return codecOf(&type) != nullptr;
}

UDIBitmap* decodeImage(const FFileType* type, FStream& input)
{
    if (!type) {
        // The longest signature tested has 8 bytes, so 16 are enough.
        uint8_t head[16];
        const int64_t start = input.tell();
        const int64_t n = input.readRaw(head, sizeof(head));
        // importWith reads from the current position, so the stream must be back at the start of
        // the picture. A stream that cannot return there fails here.
        if (n <= 0 || input.seek(start, FStreamer::kSeekSet) != start)
            return nullptr;
        type = detectImageType(head, int32_t(n));
    }
    // Content that was not recognised leaves type null, for which codecOf gives null as well.
    const Codec* codec = codecOf(type);
    return codec ? importWith(*codec, input) : nullptr;
}

bool encodeImage(const FFileType& type, UBitmap& bitmap, FStream& output)
{
    const Codec* codec = codecOf(&type);
    // Declared here so that a converted copy lives until the export function has returned.
    IPtr<UDIBitmap> scratch;
    UDIBitmap* pixels = codec ? pixelsToWrite(bitmap, scratch) : nullptr;
    // pixels is non-null only when codec is, so this test also covers the dereference below.
    if (!pixels)
        return false;
    switch (*codec) {
    case Codec::kPng:
        return exportPng(*pixels, output);
    case Codec::kJpeg:
        return exportJpeg(*pixels, output);
    case Codec::kGif:
        return exportGif(*pixels, output);
    case Codec::kTiff:
        return exportTiff(*pixels, output);
    }
    return false;
}

// The handler keeps the address of type, which must therefore outlive it. The result is null for a
// type that is not one of the four and when memory runs out.
UImageFilter* newCodecFilter(const FFileType& type)
{
    return isCodecImageType(type) ? new (std::nothrow) GDIGraphicHandler(&type) : nullptr;
}

// The null type makes decodeImage look at the content on each import and leaves canSave false.
UImageFilter* newWildcardImageFilter() { return new (std::nothrow) GDIGraphicHandler(nullptr); }

void registerBuiltinImageFilters()
{
    // Later calls return at once, so nothing is registered twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // One type and one handler per decoder the codec module lists; BMP is not among them (the
    // framework reads it itself), so no decoder is passed over.
    const FFileType* types[] = {&pngImageType(), &jpegImageType(), &gifImageType(), &tiffImageType()};
    for (const FFileType* type : types) {
        FFileType::registerType(type);
        registerImageFilter(*type, newCodecFilter(*type));
    }
    // Lets the file-type registry recognise the four formats by content through the same
    // signatures as decodeImage.
    FFileType::registerDetector(&detectForRegistry);
    registerImageFilter(wildcardImageType(), newWildcardImageFilter());
}

namespace {

bool startGraphicHandlers()
{
    registerBuiltinImageFilters();
    return true;
}

// Hands the registration to the one-time procedures. An explicit call of
// registerBuiltinImageFilters before or after it does no harm, thanks to the flag there.
const OneTimeProcedure graphicHandlersInit(true, &startGraphicHandlers, "GDIGraphicHandler", 0);

} // namespace

} // namespace vorn
