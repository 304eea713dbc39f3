#pragma once
// Puts the document readers' page objects into the page runtime's
// factories. Called once by the start-up; calling it again changes nothing.
class ReaderRegistration {
public:
    ReaderRegistration() = delete;
    static void install();
};
