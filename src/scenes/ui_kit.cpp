/*
 * Builds interface elements and simple scene objects from one-call helpers. Interface pieces start
 * as an object with a RectLayout under their parent, and each helper then adds its image, text or
 * control. Captions are child text objects, which captionBesideSymbol and compact later find by
 * searching the element's children. The normal layout is set at creation, while compact adds a
 * second one beside it without changing the first.
 */
#include "scenes/ui_kit.h"

#include <algorithm>

#include "platform/scene.h"

namespace kit {

namespace {
tv::Object& element(std::string name, tv::Object& parent, Rect r) {
    tv::Object& o = tv::createObject(std::move(name), &parent);
    auto& rect = o.addComponent<tv::RectLayout>();
    rect.x = r.x;
    rect.y = r.y;
    rect.width = r.w;
    rect.height = r.h;
    return o;
}
} // namespace

// Created without a parent, so it is a root; its 1280 x 720 layout is the space in which child
// rectangles are given.
tv::Object& canvas(std::string name, int order) {
    tv::Object& o = tv::createObject(std::move(name));
    o.addComponent<tv::Canvas>().order = order;
    auto& rect = o.addComponent<tv::RectLayout>();
    rect.width = 1280;
    rect.height = 720;
    return o;
}

tv::Object& panel(std::string name, tv::Object& parent, Rect r, tv::Color tint) {
    tv::Object& o = element(std::move(name), parent, r);
    o.addComponent<tv::Image>().color = tint;
    return o;
}

tv::Object& card(std::string name, tv::Object& parent, Rect r, tv::Color tint) {
    tv::Object& o = panel(std::move(name), parent, r, tint);
    // The image is there to dereference because panel has just added it.
    o.getComponent<tv::Image>()->role = tv::ImageRole::Card;
    return o;
}

tv::Text& label(std::string name, tv::Object& parent, Rect r, std::string text, int size, tv::Color colour,
                tv::TextAlign align) {
    tv::Object& o = element(std::move(name), parent, r);
    auto& t = o.addComponent<tv::Text>();
    t.text = std::move(text);
    t.fontSize = size;
    t.color = colour;
    t.align = align;
    return t;
}

tv::Text& overTheView(tv::Text& t) {
    t.outline = {0.04f, 0.04f, 0.05f, 0.9f};
    return t;
}

tv::Button& button(std::string name, tv::Object& parent, Rect r, std::string caption, std::string captionName,
                   tv::Color tint) {
    // Copied because name is moved into the object on the next line, while the default caption
    // name still needs it.
    std::string base = name;
    tv::Object& o = element(std::move(name), parent, r);
    o.addComponent<tv::Image>().color = tint;
    auto& b = o.addComponent<tv::Button>();
    // A caption name alone is enough to create the child, which gives an empty text that can be
    // filled later. The caption covers the whole button, at size 30 from a height of 60 up and 24
    // below that.
    if (!caption.empty() || !captionName.empty())
        label(captionName.empty() ? base + "_Text" : std::move(captionName), o, {0, 0, r.w, r.h}, std::move(caption),
              r.h >= 60 ? 30 : 24);
    return b;
}

void captionBesideSymbol(tv::Button& b, const char* symbol) {
    if (auto* image = b.object().getComponent<tv::Image>()) {
        // A sprite the button already has is kept; only the role changes.
        if (image->sprite.empty()) image->sprite = symbol;
        image->role = tv::ImageRole::SymbolLeft;
    }
    auto* own = b.object().getComponent<tv::RectLayout>();
    tv::Text* caption = b.object().getComponentInChildren<tv::Text>(true);
    if (!own || !caption) return;
    if (auto* rect = caption->object().getComponent<tv::RectLayout>()) {
        // The symbol's square takes 0.9 of the height and 4 units stay free at the right. A 200 x
        // 60 button gets its caption at x = 54, 142 wide.
        rect->x = own->height * 0.9f;
        rect->width = own->width - own->height * 0.9f - 4;
    }
}

tv::Toggle& toggle(std::string name, tv::Object& parent, Rect r, std::string caption) {
    std::string base = name;
    tv::Object& o = element(std::move(name), parent, r);
    o.addComponent<tv::Image>().color = {0.15f, 0.15f, 0.18f, 0.9f};
    auto& t = o.addComponent<tv::Toggle>();
    // The check box takes a square as wide as the toggle is high, so a 200 x 60 toggle has its
    // caption at x = 60, 140 wide.
    label(base + "_Text", o, {r.h, 0, r.w - r.h, r.h}, std::move(caption), 24, {1, 1, 1, 1}, tv::TextAlign::Left);
    return t;
}

tv::Slider& slider(std::string name, tv::Object& parent, Rect r, float min, float max, bool whole) {
    tv::Object& o = element(std::move(name), parent, r);
    o.addComponent<tv::Image>().color = {0.15f, 0.15f, 0.18f, 0.9f};
    auto& s = o.addComponent<tv::Slider>();
    s.minValue = min;
    s.maxValue = max;
    s.wholeNumbers = whole;
    // The range is set first, and the slider then starts at its low end.
    s.setValue(min);
    return s;
}

tv::Object& compact(tv::Object& element, Rect r, int fontSize, tv::Anchor x, tv::Anchor y) {
    auto* rect = element.getComponent<tv::RectLayout>();
    if (!rect) rect = &element.addComponent<tv::RectLayout>();
    rect->compact = tv::LayoutBox{r.x, r.y, r.w, r.h, x, y};
    // A caption beside a symbol or a check box keeps beside it at the compact size too.
    tv::Text* caption = element.getComponent<tv::Text>() ? nullptr : element.getComponentInChildren<tv::Text>(true);
    auto* image = element.getComponent<tv::Image>();
    // The symbol role is read here, so captionBesideSymbol has to run before compact for the
    // caption to get its own compact box.
    const bool beside = element.getComponent<tv::Toggle>() || (image && image->role == tv::ImageRole::SymbolLeft);
    if (caption && beside)
        if (auto* own = caption->object().getComponent<tv::RectLayout>()) {
            // At 300 x 80 a toggle's caption starts at 80 and is 216 wide, a symbol button's at 72
            // and 224 wide. The floor of 1 below keeps the width positive on very narrow elements.
            const float side = element.getComponent<tv::Toggle>() ? r.h : r.h * 0.9f;
            own->compact = tv::LayoutBox{side, 0, std::max(r.w - side - 4, 1.0f), r.h};
        }
    // Zero leaves the compact font size untouched. Otherwise the element's own text takes it, or
    // failing that the first text found beneath it.
    if (fontSize > 0) {
        if (auto* t = element.getComponent<tv::Text>()) t->compactFontSize = fontSize;
        else if (auto* caption = element.getComponentInChildren<tv::Text>(true)) caption->compactFontSize = fontSize;
    }
    return element;
}

tv::Object& node(std::string name, tv::Object* parent, tv::Vec3 position, tv::Quat rotation) {
    tv::Object& o = tv::createObject(std::move(name), parent);
    // Position and rotation are local, so they count from the parent when there is one.
    o.local().position = position;
    o.local().rotation = rotation;
    return o;
}

tv::Object& box(std::string name, tv::Object* parent, tv::Vec3 position, tv::Vec3 size,
                std::shared_ptr<tv::Material> material, bool solid) {
    tv::Object& o = node(std::move(name), parent, position);
    auto& r = o.addComponent<tv::Renderer>();
    r.shape = tv::Shape::Box;
    r.size = size;
    r.material = std::move(material);
    // The collider takes the drawn size, so what is seen and what is hit match; without solid the
    // box is only drawn.
    if (solid) o.addComponent<tv::BoxCollider>().size = size;
    return o;
}

} // namespace kit
