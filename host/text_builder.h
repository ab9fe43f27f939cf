// A text builder accumulates a long text in one buffer, so a text that grows by
// one glyph per pixel is never copied while it grows.
#pragma once

#include "host/types.h"

namespace host {

class TextBuilder {
public:
    void Create() { text_.clear(); }
    void Append(const Text& piece) { text_ += piece; }
    Text GetText() const { return text_; }
    void Destroy() { Text().swap(text_); }

private:
    Text text_;
};

}  // namespace host
