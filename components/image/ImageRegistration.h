#pragma once
// Puts the image objects into the page runtime's factories: the image record
// for every type and module id that no other family claims ("IMAGE",
// "PAINT", "SWF", unknown class paths and modules), and the image component
// for image records. Called once by the start-up; calling it again changes
// nothing.
class ImageRegistration {
public:
    ImageRegistration() = delete;
    static void install();
};
