// k40x-sim: a window onto a simulated card.
// Usage: k40x-sim [FILE] [--family K406|K408|K408-legacy] [--base HEX]
//        k40x-sim --default-file | --help | --version
#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cards_paths.h"
#include "demo_file.h"
#include "sim_window.h"

namespace {

constexpr const char* kUsage =
    "usage: k40x-sim [FILE] [--family K406|K408|K408-legacy] [--base HEX]\n"
    "       k40x-sim --default-file   (print the file used when none is named)\n"
    "       k40x-sim --help | --version\n"
    "Shows one card of the simulated port space FILE: each channel's volts,\n"
    "the outputs, and the inputs, which a click flips. Without FILE, the one\n"
    "PORTIO_SIM names, else a demo file of this user's. --family (default\n"
    "K408) and --base (hex, default 2C0) choose the card.\n";

// Prints the problem and then the usage on stderr. Exit status 2 marks a command-line error, where
// the informational options return 0.
int usage(const char* problem) {
    std::fprintf(stderr, "k40x-sim: %s\n%s", problem, kUsage);
    return 2;
}

// The file shown when none is named: the programs' own, else the demo's.
std::string default_file() {
    const char* sim = std::getenv("PORTIO_SIM");
    // An empty PORTIO_SIM counts as unset, so the demo file is used instead.
    return sim && *sim ? sim : sim::default_demo_file();
}

}  // namespace

int main(int argc, char** argv) {
    // The default is taken before parsing, and a FILE argument replaces it.
    std::string file = default_file();
    card::Family family = card::Family::K408;
    // Held as unsigned long so values above 0xFFFF can be refused before the narrowing to uint16_t
    // when the window is built.
    unsigned long base = 0x2C0;
    // Only one FILE is accepted; a second bare word falls to the unexpected-argument error.
    bool file_named = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // These three options exit as soon as they are met, so arguments after them are never
        // checked.
        if (arg == "--default-file") {
            std::printf("%s\n", default_file().c_str());
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("k40x-sim %s\n", K40X_VERSION);
            return 0;
        }
        // A trailing --family or --base with nothing after it is refused here, so argv[++i] below
        // never reads past argc.
        if ((arg == "--family" || arg == "--base") && i + 1 == argc)
            return usage((arg + " needs a value").c_str());
        if (arg == "--family") {
            const std::string name = argv[++i];
            // The legacy names are matched before parse_family, in either capitalisation of the K.
            if (name == "K408-legacy" || name == "k408-legacy") {
                family = card::Family::K408Legacy;
            } else if (const auto f = card::parse_family(name)) {
                family = *f;
            } else {
                return usage(("bad --family \"" + name + "\": expected K406, K408 or K408-legacy").c_str());
            }
        } else if (arg == "--base") {
            char* end = nullptr;
            // strtoul reads the value as hex, so "2C0" gives 704. An empty value, trailing
            // characters or anything above 0xFFFF is refused.
            base = std::strtoul(argv[++i], &end, 16);
            if (!*argv[i] || *end || base > 0xFFFF)
                return usage((std::string("bad --base \"") + argv[i] + "\": expected hex 0..FFFF").c_str());
        } else if (!file_named && !arg.empty() && arg[0] != '-') {
            file = arg;
            file_named = true;
        } else {
            return usage(("unexpected argument \"" + arg + "\"").c_str());
        }
    }
    // The cards file only names what is shown: a bad one is reported and
    // the window goes on without names.
    std::vector<card::NamedCard> named;
    QString cards_problem;
    // Cards are loaded before QApplication exists. On failure the message goes to stderr and is
    // also handed to the window, which shows it; named stays empty.
    card::CardsResult cards = card::load_cards();
    if (auto* error = std::get_if<card::CardsError>(&cards)) {
        std::fprintf(stderr, "k40x-sim: %s\n", error->message.c_str());
        cards_problem = QString::fromStdString(error->message);
    } else {
        named = std::move(std::get<std::vector<card::NamedCard>>(cards));
    }
    // The application object must exist before any widget is created.
    QApplication app(argc, argv);
    // base was checked to be at most 0xFFFF above, so the cast keeps its value.
    sim::SimWindow window(QString::fromStdString(file), family, static_cast<uint16_t>(base), nullptr,
                          std::move(named), cards_problem);
    // Top right of the screen: beside a panel, which opens towards the left.
    window.adjustSize();
    // adjustSize() above makes width() the final width, so the right edge lines up with the
    // screen's available area.
    const QRect area = window.screen()->availableGeometry();
    window.move(area.right() - window.width(), area.top());
    window.show();
    return app.exec();
}
