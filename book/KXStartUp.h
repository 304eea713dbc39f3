#pragma once
// The framework's one start-up call: installs the page runtime's page-body
// walk in the page decoder and lets every component family register its
// rows with the page runtime's factories. The facade makes it before it
// opens a book; tools, benchmarks and fuzz targets make it before they read
// page bodies. Nothing registers itself from a static initialiser. Calling
// it again changes nothing.
class KXStartUp {
public:
    KXStartUp() = delete;
    static void run();
};
