#pragma once
// Puts the exercise objects into the page runtime's factories: each family
// registers its record and component rows here. Called once by the start-up;
// calling it again changes nothing.
class ExerciseRegistration {
public:
    ExerciseRegistration() = delete;
    static void install();
};
