/*
 * Hands each announcement to the installed sink or, while there is none, keeps it in a list that
 * can be read back and cleared.
 */
#include "UI/Announcements.h"

namespace korvane {

namespace {

std::vector<Announcement>& record() {
    static std::vector<Announcement> r;
    return r;
}

std::function<void(const Announcement&)>& sink() {
    static std::function<void(const Announcement&)> s;
    return s;
}

} // namespace

void Announcements::post(Announcement announcement) {
    if (sink()) {
        sink()(announcement);
        return;
    }
    record().push_back(std::move(announcement));
    // Drops the oldest entry once there are 101, so the list stays at 100.
    if (record().size() > 100) {
        record().erase(record().begin());
    }
}

void Announcements::setSink(std::function<void(const Announcement&)> s) {
    sink() = std::move(s);
}

const std::vector<Announcement>& Announcements::recorded() {
    return record();
}

void Announcements::clearRecorded() {
    record().clear();
}

} // namespace korvane
