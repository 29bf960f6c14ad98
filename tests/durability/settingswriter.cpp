// Saves the settings file at the given path over and over, alternating between the two known
// contents, as fast as it can, so that a kill from outside lands in the middle of a save.
// Usage: settings_writer PATH. Prints "saving" once the first save is under way; exits 1 when a
// save is refused.
#include "settingscontent.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_writer PATH\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    std::printf("saving\n");
    std::fflush(stdout);
    for (TContent next = TContent::B;; next = next == TContent::A ? TContent::B : TContent::A) {
        if (!SaveSettingsContent(path, next)) {
            std::fprintf(stderr, "save refused\n");
            return 1;
        }
    }
}
