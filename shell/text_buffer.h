#pragma once

#include <cstdint>
#include <memory>

namespace shell {

// A growable character buffer; no terminator is stored. Capacity is a whole
// multiple of growth (a power of two), 0 when nothing is allocated.
struct TextBuffer {
    char* data = nullptr;
    int32_t length = 0;
    int32_t growth = 256;
    int32_t capacity = 0;

    TextBuffer() = default;
    explicit TextBuffer(const char* text);
    ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    static int32_t capacityFor(int32_t n, int32_t growth);
    void assign(const char* text);
    void assign(const char* text, int32_t n);
    bool equals(const TextBuffer& other) const;
    // Copies at most size - 1 characters and terminates them.
    void copyTo(char* array, int32_t size) const;
    void release();
};

// The window's title: what the current frame asks for, and what the window
// was last given (made on the first refresh from the base title, empty).
struct WindowTitle {
    TextBuffer wanted;
    std::unique_ptr<TextBuffer> shown;
};

// Gives the window the wanted title, cut to 255 characters, when it differs
// from what the window shows; setTitle is the window's (platform::setWindowTitle).
void updateTitle(WindowTitle& title, void (*setTitle)(const char* text));

}  // namespace shell
