/*
 * Runs a promotion as a chain of web requests begun in onStart. The stored count decides whether
 * the check is sent; its answer, judged in GetADV, either starts the link and image requests side
 * by side or hides the panel. The image sequence restarts the count and raises show, which
 * onUpdate turns into a visible panel. Only OpenURL needs the link, so the panel does not wait for
 * it.
 */
#include "ads/get_advertisement_system.h"

#include <functional>

#include "platform/app.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "profile/keys.h"
#include "profile/stored_int.h"

namespace {

/// An answer as a short, printable quotation for the log.
std::string quoted(const std::string& text) {
    constexpr size_t kShown = 40;
    std::string out = "\"";
    for (size_t i = 0; i < text.size() && i < kShown; ++i) {
        // Where char is signed, a byte above 0x7f would compare below 0x20 and print as a question
        // mark; as unsigned it passes through unchanged.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c < 0x20 || c == 0x7f) out += "?";
        else out += text[i];
    }
    out += "\"";
    if (text.size() > kShown) out += " (" + std::to_string(text.size()) + " bytes)";
    return out;
}

/// The object of that name in the scene, shown or hidden.
tv::Object* findInScene(std::string_view name) {
    // The lambda calls itself through the captured variable, so it needs a declared std::function
    // type rather than auto.
    std::function<tv::Object*(tv::Object&)> walk = [&](tv::Object& o) -> tv::Object* {
        if (o.name() == name) return &o;
        for (int i = 0; i < o.childCount(); ++i)
            if (tv::Object* hit = walk(o.child(i))) return hit;
        return nullptr;
    };
    for (tv::Object* root : tv::sceneRoots())
        if (tv::Object* hit = walk(*root)) return hit;
    return nullptr;
}

} // namespace

void getAdvertisementSystem::onStart() {
    if (!dailyRewardPanel) dailyRewardPanel = findInScene("Panel_DailyReward");
    tv::PreferenceStore& store = tv::store();
    // A fresh profile stores 7 and sends no check; the next start stores 8 and does. After a reset
    // to 0, seven starts pass without a check and the eighth sends one.
    int count = store.hasKey(keys::AdvertisementCounter) ? profile::saturatingAdd(store.getInt(keys::AdvertisementCounter), 1)
                                                         : kFirstCount;
    advertisementCounter = count;
    store.setInt(keys::AdvertisementCounter, count);
    if (count > kFirstCount) startSequence(checkSequence());
}

tv::Sequence getAdvertisementSystem::checkSequence() {
    checkGet = tv::WebRequest::get(urlForCheck);
    co_await *checkGet;
    GetADV();
}

void getAdvertisementSystem::GetADV() {
    // The match is exact: "Show" followed by a line break does not switch the promotion on, and
    // the log makes that break visible.
    bool on = checkGet && checkGet->isDone() && !checkGet->error() && checkGet->text() == "Show";
    if (on) {
        startSequence(linkSequence());
        startSequence(imageSequence());
        return;
    }
    if (checkGet && checkGet->isDone() && !checkGet->error())
        tv::logLine("promotion: the check answered " + quoted(checkGet->text()) + ", not \"Show\"; no promotion");
    else
        tv::logLine("promotion: the check request failed; no promotion");
    if (advPanel) advPanel->setActive(false);
}

tv::Sequence getAdvertisementSystem::linkSequence() {
    www = tv::WebRequest::get(urlForGetUrl);
    co_await *www;
    if (www->error()) {
        advURL.clear();
        tv::logLine("promotion: the link request failed; the promotion opens nothing");
    } else {
        advURL = www->text();
    }
}

tv::Sequence getAdvertisementSystem::imageSequence() {
    www2 = tv::WebRequest::get(urlForGetImage);
    co_await *www2;
    advImage = www2->texture();
    if (raw) raw->texture = advImage;
    // The count restarts before the picture test, so an answer without a picture restarts it too.
    advertisementCounter = 0;
    tv::store().setInt(keys::AdvertisementCounter, 0);
    if (!advImage) {
        tv::logLine("promotion: the image answer is not a picture; the panel stays hidden");
        co_return;
    }
    if (resimrect) {
        resimrect->width = static_cast<float>(advImage->width);
        resimrect->height = static_cast<float>(advImage->height);
    }
    show = true;
}

void getAdvertisementSystem::onUpdate() {
    if (!show) return;
    if (dailyRewardPanel && dailyRewardPanel->isShown()) return;
    if (advPanel) advPanel->setActive(true);
    // Cleared after one showing, or the next frame would reopen a panel closed in the meantime.
    show = false;
}

void getAdvertisementSystem::OpenURL() {
    if (advURL.empty()) {
        tv::logLine("promotion: no link has arrived yet; nothing is opened");
        return;
    }
    tv::openAddress(advURL);
}
