#include "platform/temporary_name.h"

#include <cerrno>
#include <random>

namespace twinfold::platform {

namespace {

std::string RandomPart() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded once per thread: opening the system's random source for every copied file
    // cost more than a small copy itself.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
    std::string part(6, 'X');
    for (char& c : part) c = kAlphabet[pick(generator)];
    return part;
}

}  // namespace

Status CreateTemporary(std::string& name, const std::function<int(const std::string&)>& create) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".twinfold-" + RandomPart() + ".part";
        const int error = create(name);
        if (error == 0) return Status::Ok();
        if (error != EEXIST) return Status::Fail(error);
    }
    return Status::Fail(EEXIST);
}

}  // namespace twinfold::platform
