#pragma once
// Puts the media objects into the page runtime's factories: each family
// registers its record and component rows here. Called once by the start-up;
// calling it again changes nothing.
class MediaRegistration {
public:
    MediaRegistration() = delete;
    static void install();
};
