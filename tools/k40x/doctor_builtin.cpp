// What doctor finds out about the cards built into the module: modinfo
// reads them from the installed module without loading it.
#include <fcntl.h>
#include <glob.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

#include "cards_file.h"
#include "cards_paths.h"
#include "doctor_probe.h"
#include "driver_header.h"

extern char** environ;

namespace k40x {
namespace {

// The field's value, or none when modinfo is missing or finds no module.
std::optional<std::string> modinfo_field(const char* field) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // modinfo lives in /sbin on older systems, outside a user's PATH.
    const char* const programs[] = {"modinfo", "/sbin/modinfo", "/usr/sbin/modinfo"};
    pid_t pid = -1;
    for (const char* program : programs) {
        char* argv[] = {const_cast<char*>(program), const_cast<char*>("-F"), const_cast<char*>(field),
                        const_cast<char*>("k40x"), nullptr};
        if (posix_spawnp(&pid, program, &actions, nullptr, argv, environ) == 0) break;
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[1024];
    ssize_t got;
    while (pid > 0 && (got = read(out[0], buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(out[0]);
    if (pid <= 0) return std::nullopt;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string dkms_source_version() {
    glob_t found{};
    std::string version;
    if (glob("/usr/src/k40x-*/dkms.conf", 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
        const std::string path = found.gl_pathv[found.gl_pathc - 1];
        const size_t from = std::string("/usr/src/k40x-").size();
        version = path.substr(from, path.rfind('/') - from);
    }
    globfree(&found);
    return version;
}

}  // namespace

BuiltinProbe probe_builtin() {
    BuiltinProbe b;
    // A module that has none lacks the field: modinfo prints nothing then.
    if (const auto cards = modinfo_field("builtin_cards")) {
        b.module_found = true;
        b.module_cards = *cards;
    }
    b.file_cards = card::driver_summary({});
    struct stat st {};
    if (stat(card::kSystemCardsFile, &st) == 0 || errno != ENOENT) {
        const card::CardsResult loaded = card::read_cards_file(card::kSystemCardsFile);
        if (const auto* error = std::get_if<card::CardsError>(&loaded))
            b.file_error = error->message;
        else
            b.file_cards = card::driver_summary(std::get<std::vector<card::NamedCard>>(loaded));
    }
    b.dkms_version = dkms_source_version();
    return b;
}

}  // namespace k40x
