// Interface elements: texts, images, buttons, toggles, sliders, canvases, layout, animation.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/object.h"

namespace tv {

struct Texture;

/// Horizontal placement of a text in its rectangle.
enum class TextAlign { Left, Center, Right };

/// How an element keeps its place along one side when its parent grows past the size it was
/// laid out for (a screen wider than 16:9, or taller): Auto stretches an element that spans
/// the parent, else keeps it by the nearest edge or the centre (the third its centre lies in).
enum class Anchor { Auto, Start, Centre, End, Stretch };


/// A place of its own on a compact screen: a rectangle relative to the parent's and how it
/// keeps to the parent's sides (as RectLayout's anchors).
struct LayoutBox {
    float x = 0, y = 0, width = 100, height = 40;
    Anchor anchorX = Anchor::Auto, anchorY = Anchor::Auto;
};

/// Rectangle of a UI element in the 1280 x 720 reference space (origin top left, pixels),
/// relative to the parent element's rectangle.
class RectLayout : public Component {
public:
    float x = 0, y = 0, width = 100, height = 40; ///< placement in reference pixels
    Anchor anchorX = Anchor::Auto;                ///< along the width: Start is the left edge
    Anchor anchorY = Anchor::Auto;                ///< along the height: Start is the top edge
    /// Where a compact screen (a phone held sideways, its controls laid out larger and fewer to
    /// a row) places the element instead, in the same reference space; unset: as above. A place
    /// of no size leaves it out there (a title the top bar already shows).
    std::optional<LayoutBox> compact;
};

/// A root of interface elements drawn over the 3D view; higher order draws on top.
class Canvas : public Component {
public:
    int order = 0;    ///< drawing order among canvases
};

/// A line or block of text.
class Text : public Component {
public:
    std::string text;                 ///< the shown text ("\n" breaks lines)
    Color color{1, 1, 1, 1};          ///< text colour
    int fontSize = 28;                ///< pixel size in the reference space
    int compactFontSize = 0;          ///< pixel size on a compact screen (a phone); 0: fontSize
    TextAlign align = TextAlign::Center; ///< placement in the rectangle
    bool wrap = true;                 ///< false: stays on one line, shrunk to fit its rectangle
    Color outline{0, 0, 0, 0};        ///< drawn round the glyphs (text over the 3D view); alpha 0: none
};

/// How the window draws an image; chosen where the scene builds the element, never guessed
/// from names.
enum class ImageRole {
    Sprite,       ///< the sprite by its exact id (a plain tinted rectangle when empty or unknown)
    SymbolLeft,   ///< a button face with the sprite's symbol at its left end, beside the caption
    SoundToggle,  ///< a music or sound toggle: lit while it plays, dimmed and struck through while on (muted)
    Picture,      ///< the content picture pictures/<sprite>.png, stretched over the rectangle
    CarSideView,  ///< a car seen from the side, painted in the tint (the daily reward's gift car)
    Card,         ///< a panel: a rounded, see-through card in the tint, edged in the menu's accent
};

/// A tinted picture (sprite by name; empty means a plain rectangle).
class Image : public Component {
public:
    std::string sprite;               ///< picture name from the content
    Color color{1, 1, 1, 1};          ///< tint
    ImageRole role = ImageRole::Sprite; ///< how the window draws it
    std::function<bool()> chosenWhen; ///< set: drawn as the chosen option while it says so
};

/// A picture from a texture made at run time (the promotion image).
class RawImage : public Component {
public:
    std::shared_ptr<Texture> texture; ///< the picture, empty until set
    Color color{1, 1, 1, 1};          ///< tint
};

/// A pressable button; each bound action runs on a press while it is interactable.
class Button : public Component {
public:
    bool interactable = true;                     ///< false: presses are ignored, drawn greyed
    std::vector<std::function<void()>> onClick;   ///< bound actions, run in order
    /// A press: runs the actions when the button is shown, enabled and interactable; false otherwise.
    bool press();
};

/// An on/off switch; its handlers run when the state changes.
class Toggle : public Component {
public:
    bool interactable = true;
    std::vector<std::function<void(bool)>> onValueChanged; ///< run with the new state
    bool isOn() const { return on_; }
    void setIsOn(bool on);                        ///< runs the handlers if the state changes
    void setIsOnWithoutNotify(bool on) { on_ = on; }
private:
    bool on_ = false;
};

/// A slider from minValue to maxValue; its handlers run when the value changes.
class Slider : public Component {
public:
    bool interactable = true;
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;                    ///< values are rounded to integers
    std::vector<std::function<void(float)>> onValueChanged; ///< run with the new value
    float value() const { return value_; }
    void setValue(float v);                       ///< clamps (and rounds); handlers run on a change
private:
    float value_ = 0;
};

/// A named animation on an object (the watch-video button's pulse, the menu camera's idle).
class Animation : public Component {
public:
    std::string clip;                             ///< name of the animation
    bool loop = true;
    bool playOnStart = false;
    void play();                                  ///< starts from the beginning
    void stop();                                  ///< stops and rewinds
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }          ///< seconds into the clip
    void onStart() override;
    void onUpdate() override;
private:
    bool playing_ = false;
    float time_ = 0;
};

} // namespace tv
