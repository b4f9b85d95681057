/*
 * Holds the window title as counted text and calls the window only when the wanted title differs
 * from the one last given. Each assign frees the old block before making a new one, so a pointer
 * taken from data does not outlive it.
 */
#include "shell/text_buffer.h"

#include <cstdlib>
#include <cstring>

namespace shell {

namespace {
// The base title of the window: empty.
const char baseTitle[] = "";
}  // namespace

TextBuffer::TextBuffer(const char* text) { assign(text); }

TextBuffer::~TextBuffer() { release(); }

int32_t TextBuffer::capacityFor(int32_t n, int32_t granularity)
{
    if (n <= 0) return 0;
    // Rounds up to a whole multiple; the mask needs granularity to be a power of two. With 256, n
    // 256 gives 256 and n 257 gives 512.
    return ((n - 1) & -granularity) + granularity;
}

void TextBuffer::assign(const char* text) { assign(text, static_cast<int32_t>(std::strlen(text))); }

void TextBuffer::assign(const char* text, int32_t n)
{
    // text must not point into this buffer, as the old storage goes first.
    release();
    length = n;
    int32_t c = capacityFor(n, growth);
    if (c != 0) {
        data = static_cast<char*>(std::malloc(static_cast<size_t>(c)));
        if (data == nullptr) {
            length = 0;
            return;
        }
        capacity = c;
        std::memcpy(data, text, static_cast<size_t>(n));
    }
}

bool TextBuffer::equals(const TextBuffer& other) const
{
    // The length test keeps memcmp away from the null data of an empty buffer.
    return length == other.length && (length == 0 || std::memcmp(data, other.data, static_cast<size_t>(length)) == 0);
}

void TextBuffer::copyTo(char* array, int32_t size) const
{
    if (size <= 0) return;
    int32_t k = length < size - 1 ? length : size - 1;
    if (k > 0) std::memcpy(array, data, static_cast<size_t>(k));
    array[k] = 0;
}

void TextBuffer::release()
{
    std::free(data);
    data = nullptr;
    capacity = 0;
}

void updateTitle(WindowTitle& title, void (*setTitle)(const char* text))
{
    if (!title.shown) title.shown = std::make_unique<TextBuffer>(baseTitle);
    if (title.wanted.equals(*title.shown)) return;
    char shown[256];
    title.wanted.copyTo(shown, sizeof shown);
    setTitle(shown);
    // The uncut text is remembered, so a title longer than 255 characters is not sent again at
    // every refresh.
    title.shown->assign(title.wanted.data != nullptr ? title.wanted.data : "", title.wanted.length);
}

}  // namespace shell
