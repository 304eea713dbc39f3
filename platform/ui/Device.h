#pragma once
// The device the framework runs on: a profile (idiom, screen, scale, system
// version) chosen at start, and the physical orientation.
//
// Profiles (screen bounds in points, portrait):
//   "tablet"     pad    768 × 1024  scale 1   (the default)
//   "tablet-2x"  pad    768 × 1024  scale 2
//   "phone"      phone  320 × 480   scale 2
//   "phone-tall" phone  320 × 568   scale 2
#include "platform/gfx/Geometry.h"

#include <string>
#include <string_view>
#include <vector>

namespace ui {

enum class Idiom { Phone = 0, Pad = 1 };

// Interface orientations (the device uses the same numbers for 1–4 and adds
// 0 unknown, 5 face up, 6 face down).
enum InterfaceOrientation : int {
    OrientationUnknown = 0,
    OrientationPortrait = 1,
    OrientationPortraitUpsideDown = 2,
    OrientationLandscapeRight = 3,
    OrientationLandscapeLeft = 4,
    OrientationFaceUp = 5,
    OrientationFaceDown = 6,
};

inline bool isValidInterfaceOrientation(int o) { return o >= 1 && o <= 4; }
inline bool isLandscape(int o) { return o == 3 || o == 4; }

// Orientation masks: bit 1 << o.
enum OrientationMask : int {
    MaskPortrait = 1 << 1,
    MaskPortraitUpsideDown = 1 << 2,
    MaskLandscapeRight = 1 << 3,
    MaskLandscapeLeft = 1 << 4,
    MaskLandscape = MaskLandscapeRight | MaskLandscapeLeft,   // 24
    MaskAll = MaskPortrait | MaskPortraitUpsideDown | MaskLandscape,   // 30
    MaskAllButUpsideDown = MaskPortrait | MaskLandscape,   // 26
};

struct DeviceProfile {
    std::string name;
    Idiom idiom = Idiom::Pad;
    gfx::Size screenSize;      // points, portrait
    float scale = 1;
    gfx::Size currentMode;     // pixels
    std::string systemVersion;
};

class Device {
public:
    static Device& current();

    static const std::vector<DeviceProfile>& profiles();
    // Switches to a named profile; NO (and nothing changes) for an unknown
    // name. Also sets the screen scale that images and bitmaps default to.
    bool useProfile(std::string_view name);
    const DeviceProfile& profile() const { return profile_; }

    Idiom userInterfaceIdiom() const { return profile_.idiom; }
    const std::string& systemVersion() const { return profile_.systemVersion; }
    std::string model() const { return profile_.idiom == Idiom::Pad ? "tablet" : "phone"; }

    // 0 unknown, 1–4 as the interface orientations, 5 face up, 6 face down.
    int orientation() const { return orientation_; }

    // Stored only: orientation notifications come regardless.
    void beginGeneratingDeviceOrientationNotifications() { generating_ = true; }
    void endGeneratingDeviceOrientationNotifications() { generating_ = false; }
    bool isGeneratingDeviceOrientationNotifications() const { return generating_; }

    // Tests and the presenter's keys: sets the device orientation, posts
    // DeviceOrientationDidChange and, for 1–4, runs the rotation sequence of
    // the topmost full-screen controller.
    void rotate(int orientation);

    void resetForTests();

private:
    Device();
    DeviceProfile profile_;
    int orientation_ = OrientationPortrait;
    bool generating_ = false;
};

// Compares the numbers of two version texts by value ("7.0" vs "10.1"):
// −1, 0 or 1. Missing numbers count as 0, so "7" equals "7.0".
int compareVersions(std::string_view a, std::string_view b);

} // namespace ui
