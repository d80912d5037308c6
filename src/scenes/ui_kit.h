// Small builders the scene files use to lay out interface elements and simple scenery.
#pragma once
#include <memory>
#include <string>

#include "platform/object.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace kit {

/// A rectangle in the 1280 x 720 reference space, relative to the parent element.
struct Rect {
    float x = 0, y = 0, w = 100, h = 40;
};

tv::Object& canvas(std::string name, int order = 0);                               ///< a root canvas
tv::Object& panel(std::string name, tv::Object& parent, Rect r, tv::Color tint = {0, 0, 0, 0.55f}); ///< image panel
/// A panel drawn as a rounded, see-through card in the tint with the menu's accent on its edge.
tv::Object& card(std::string name, tv::Object& parent, Rect r, tv::Color tint = {0.05f, 0.05f, 0.07f, 0.82f});
tv::Text& label(std::string name, tv::Object& parent, Rect r, std::string text, int size = 28,
                tv::Color colour = {1, 1, 1, 1}, tv::TextAlign align = tv::TextAlign::Center);
/// Gives a text over the 3D view the dashboard's dark outline, legible on any ground; returns it.
tv::Text& overTheView(tv::Text& t);
/// A button with an image; with a caption, a child text object named captionName
/// (default: name + "_Text") carries it.
tv::Button& button(std::string name, tv::Object& parent, Rect r, std::string caption = "",
                   std::string captionName = "", tv::Color tint = {0.15f, 0.15f, 0.18f, 0.9f});
/// Gives a button its symbol (until the game sets another) and moves its caption right of a
/// square as wide as the button is high, where the window draws the symbol (the control-scheme
/// buttons).
void captionBesideSymbol(tv::Button& b, const char* symbol);
tv::Toggle& toggle(std::string name, tv::Object& parent, Rect r, std::string caption);
tv::Slider& slider(std::string name, tv::Object& parent, Rect r, float min, float max, bool whole);

/// Gives an element its place on a compact screen (a phone held sideways: controls at least a
/// finger wide, fewer to a row), relative to its parent's compact place; with fontSize above
/// 0 its text, or its caption's, takes that size there. Returns the element.
tv::Object& compact(tv::Object& element, Rect r, int fontSize = 0, tv::Anchor x = tv::Anchor::Auto,
                    tv::Anchor y = tv::Anchor::Auto);
template <class C> C& compact(C& component, Rect r, int fontSize = 0, tv::Anchor x = tv::Anchor::Auto,
                              tv::Anchor y = tv::Anchor::Auto) {
    compact(component.object(), r, fontSize, x, y);
    return component;
}

/// A plain object with a transform (an anchor, a spawn point, a group).
tv::Object& node(std::string name, tv::Object* parent = nullptr, tv::Vec3 position = {}, tv::Quat rotation = {});
/// A drawn box, optionally solid for physics.
tv::Object& box(std::string name, tv::Object* parent, tv::Vec3 position, tv::Vec3 size,
                std::shared_ptr<tv::Material> material, bool solid = true);

} // namespace kit
