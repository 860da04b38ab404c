// Shot(): the window as it is on the screen, written as a PNG. Wine draws nothing for PrintWindow, so the pixels
// are copied from the screen. The window is invalidated first and the shot waits until every part of it has
// painted again and two copies in a row agree (an animated control is taken as it is after 3 seconds).
#include <png.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "tools/xlhost/ui/win32_backend.h"

namespace xlhost::ui {
namespace {

// One capture as tightly packed RGB; the defaulted == compares width, height and every byte, which
// is how Shot tells that two captures in a row agree.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // top row first, 3 bytes a pixel
    bool operator==(const Picture&) const = default;
};

// EnumChildWindows callback: context points at Shot's bool. The first visible child that still has
// an update region sets it and returns FALSE, which stops the walk, and hidden children are
// skipped.
BOOL CALLBACK FindUnpainted(HWND window, LPARAM context) {
    if (::IsWindowVisible(window) && ::GetUpdateRect(window, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(context) = true;
        return FALSE;
    }
    return TRUE;
}

// True while the window itself, or any visible descendant found by EnumChildWindows, still has an
// update region waiting for WM_PAINT; the child walk runs only when the window itself is already
// painted.
bool StillPainting(HWND window) {
    bool unpainted = ::GetUpdateRect(window, nullptr, FALSE) != FALSE;
    if (!unpainted) ::EnumChildWindows(window, &FindUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return unpainted;
}

// Holds the whole-screen DC from GetDC(nullptr) and releases it when it leaves scope, on every
// early return too; copying is deleted so that it is released once.
class ScreenDc {
public:
    ScreenDc() : dc_(::GetDC(nullptr)) {}
    ~ScreenDc() {
        if (dc_) ::ReleaseDC(nullptr, dc_);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

// Copies the window's on-screen rectangle, clipped to the primary screen, into picture. It fails
// with a message when the rectangle can't be read, is empty after clipping, or GDI can't copy it,
// and picture is left untouched on failure.
bool Capture(HWND window, Picture& picture, std::string& error) {
    RECT rect{};
    if (!::GetWindowRect(window, &rect)) {
        error = "the window is closed";
        return false;
    }
    // Clipping example: a window spanning left -10 to right 190 becomes 0 to 190, so the shot is
    // 190 pixels wide.
    rect.left = std::max<LONG>(rect.left, 0);
    rect.top = std::max<LONG>(rect.top, 0);
    rect.right = std::min<LONG>(rect.right, ::GetSystemMetrics(SM_CXSCREEN));
    rect.bottom = std::min<LONG>(rect.bottom, ::GetSystemMetrics(SM_CYSCREEN));
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) {
        error = "the window is off the screen";
        return false;
    }
    ScreenDc screen;
    HDC memory = ::CreateCompatibleDC(screen.Get());
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen.Get(), width, height);
    bool copied = false;
    // Rows of a 24-bit DIB are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, and
    // (15 + 3) & ~3 = 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    std::vector<unsigned char> bgr(stride * static_cast<std::size_t>(height));
    if (memory != nullptr && bitmap != nullptr) {
        // The bitmap must be selected into the memory DC for BitBlt, and CAPTUREBLT also takes in
        // layered windows drawn over it. The old object goes back in before GetDIBits reads the
        // bitmap.
        HGDIOBJ previous = ::SelectObject(memory, bitmap);
        copied = ::BitBlt(memory, 0, 0, width, height, screen.Get(), rect.left, rect.top, SRCCOPY | CAPTUREBLT) != FALSE;
        ::SelectObject(memory, previous);
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = width;
        // A negative height asks for a top-down DIB, so row 0 of bgr is the top of the window.
        format.bmiHeader.biHeight = -height;  // top row first
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 24;
        format.bmiHeader.biCompression = BI_RGB;
        // Counts as a success only when the blit worked and GetDIBits returned every row.
        copied = copied && ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), bgr.data(), &format,
                                       DIB_RGB_COLORS) == height;
    }
    // Both GDI objects are freed on every path before the result is checked.
    if (bitmap != nullptr) ::DeleteObject(bitmap);
    if (memory != nullptr) ::DeleteDC(memory);
    if (!copied) {
        error = "the screen could not be copied";
        return false;
    }
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height));
    // Drops the row padding and swaps GDI's blue-green-red order into RGB.
    for (int y = 0; y < height; ++y) {
        const unsigned char* from = bgr.data() + stride * static_cast<std::size_t>(y);
        unsigned char* to = picture.rgb.data() + static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return true;
}

// libpng reports errors by longjmp: nothing with a destructor lives in this function.
bool WritePngRows(std::FILE* out, const Picture& picture) {
    // No error callbacks are given, so on an error libpng longjmps back to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Nonzero means libpng jumped back after an error: the structs are freed and the caller
    // removes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Writes into the caller's open FILE, and the caller still closes it.
    png_init_io(png, out);
    // 8 bits per channel, RGB, not interlaced, which matches Picture's layout.
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        png_write_row(png, picture.rgb.data() + static_cast<std::size_t>(picture.width) * 3 * static_cast<std::size_t>(y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A failed write or a failed fclose (buffered data may fail to flush) both give the same message
// and delete the partial file.
bool WritePng(const std::string& file, const Picture& picture, std::string& error) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        error = "cannot write " + file;
        return false;
    }
    const bool written = WritePngRows(out, picture);
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        error = "cannot write " + file;
        std::remove(file.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Resolves the window and calls WaitHandled before it draws anything. It forces a repaint and
// waits up to 5 s for painting to finish. It then captures every 100 ms until two captures in a
// row are equal or 3 s have passed, and writes the last capture. Any error along the way returns
// false with its message.
bool Win32UiBackend::Shot(WindowId window, const std::string& file, std::string& error) {
    HWND handle = WindowOf(window, error);
    if (handle == nullptr || !WaitHandled(handle, error)) return false;
    ::RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    const auto start = std::chrono::steady_clock::now();
    // Polls every 20 ms; after 5 s the shot goes ahead even if something still has not painted.
    while (StillPainting(handle) && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Picture previous;
    Picture current;
    if (!Capture(handle, current, error)) return false;
    const auto settled = std::chrono::steady_clock::now();
    // Runs at least once, so at least two captures are compared.
    do {
        previous = std::move(current);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!Capture(handle, current, error)) return false;
    } while (!(current == previous) && std::chrono::steady_clock::now() - settled < std::chrono::seconds(3));
    return WritePng(file, current, error);
}

}  // namespace xlhost::ui
