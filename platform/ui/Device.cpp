/*
 * Keeps the current device profile and orientation in one shared instance, and compares version
 * strings. useProfile() and resetForTests() change profile_ and the graphics screen scale
 * together, a pairing that new code changing the profile has to keep.
 */
#include "platform/ui/Device.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"

#include <cstdlib>

namespace ui {

const std::vector<DeviceProfile>& Device::profiles() {
    static const std::vector<DeviceProfile> list = {
        {"tablet", Idiom::Pad, {768, 1024}, 1, {768, 1024}, "7.0"},
        {"tablet-2x", Idiom::Pad, {768, 1024}, 2, {1536, 2048}, "7.0"},
        {"phone", Idiom::Phone, {320, 480}, 2, {640, 960}, "7.0"},
        {"phone-tall", Idiom::Phone, {320, 568}, 2, {640, 1136}, "7.0"},
    };
    return list;
}

Device::Device() : profile_(profiles().front()) {}

Device& Device::current() {
    static Device* instance = [] {
        auto* d = new Device();
        base::onTestReset("ui.Device", [] { Device::current().resetForTests(); });
        return d;
    }();
    return *instance;
}

bool Device::useProfile(std::string_view name) {
    for (auto& p : profiles()) {
        if (p.name == name) {
            profile_ = p;
            gfx::setScreenScale(p.scale);
            return true;
        }
    }
    return false;
}

void Device::rotate(int o) {
    if (o < 0 || o > 6) return;
    orientation_ = o;
    // orientation_ is stored first so that observers read the new value. Each accepted value is
    // posted, even a repeated one, but the application hears only of interface orientations.
    base::NotificationCenter::defaultCenter().post(base::DeviceOrientationDidChange);
    if (isValidInterfaceOrientation(o)) Application::shared().deviceDidRotate(o);
}

void Device::resetForTests() {
    profile_ = profiles().front();
    gfx::setScreenScale(profile_.scale);
    orientation_ = OrientationPortrait;
    generating_ = false;
}

int compareVersions(std::string_view a, std::string_view b) {
    auto next = [](std::string_view& s) -> long {
        long v = 0;
        std::size_t i = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // Growth stops after nine significant digits, at most 999999999, which fits a 32-bit
            // long; further digits are passed over.
            if (v < 100000000) v = v * 10 + (s[i] - '0');
            ++i;
        }
        // Skip to the next number.
        while (i < s.size() && !(s[i] >= '0' && s[i] <= '9')) ++i;
        s.remove_prefix(i);
        return v;
    };
    while (!a.empty() || !b.empty()) {
        // A side that has run out counts as 0, so 7 equals 7.0 but is less than 7.0.1. Parts
        // compare as numbers, which puts 10.2 above 9.3.
        long x = a.empty() ? 0 : next(a);
        long y = b.empty() ? 0 : next(b);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace ui
