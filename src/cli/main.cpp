// twinfold: the command-line front end of Velmor Twinfold.

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::printf("Velmor Twinfold: keeps a folder a mirror copy of another.\n"
                    "Usage: twinfold COMMAND [ARGS]\n");
        return argc < 2 ? 2 : 0;
    }
    std::fprintf(stderr, "twinfold: unknown command '%s'\n", argv[1]);
    return 2;
}
