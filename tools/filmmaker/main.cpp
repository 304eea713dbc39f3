// filmmaker: writes a short test film (moving test picture and a tone).
//
//   filmmaker OUT.mp4 [SECONDS] [WIDTH] [HEIGHT] [FPS] [--silent]
#include "tools/filmmaker/FilmWriter.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: filmmaker OUT.mp4 [SECONDS] [WIDTH] [HEIGHT] [FPS] [--silent]\n");
        return 2;
    }
    // Only real errors: the encoders' statistics are not for the user.
    av_log_set_level(AV_LOG_ERROR);
    filmmaker::FilmSpec spec;
    int position = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--silent") == 0) {
            spec.sound = false;
            continue;
        }
        switch (position++) {
        case 0: spec.seconds = std::atof(argv[i]); break;
        case 1: spec.width = std::atoi(argv[i]); break;
        case 2: spec.height = std::atoi(argv[i]); break;
        case 3: spec.fps = std::atoi(argv[i]); break;
        default: std::fprintf(stderr, "filmmaker: too many arguments\n"); return 2;
        }
    }
    std::string error;
    if (!filmmaker::writeFilm(argv[1], spec, &error)) {
        std::fprintf(stderr, "filmmaker: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
