#pragma once
// Text objects: a measured, laid-out string in a box.
#include <memory>
#include <string>

#include "engine/display/box_object.hpp"

namespace eng {

enum class TextAlign { Left, Center, Right };

class Text : public BoxObject {
public:
    Text() : BoxObject(ObjectKind::Text) {}
    const std::string& text() const { return text_; }
    void setText(std::string s);
    std::string font;
    double fontSize = 12.0;
    double wrapWidth = 0.0;  // 0 = no wrapping
    TextAlign align = TextAlign::Left;
    // Set by the text layout service: measured size in content units.
    void setMeasuredSize(double w, double h) {
        width_ = w;
        height_ = h;
    }
    std::uint64_t revision() const { return revision_; }

private:
    std::string text_;
    std::uint64_t revision_ = 0;
};
using TextRef = std::shared_ptr<Text>;

}  // namespace eng
