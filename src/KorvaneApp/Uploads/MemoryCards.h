#pragma once

#include "Observation/Observable.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace korvane {

// Where removable volumes are looked for: the mount table, and the folders under which the
// desktop mounts what the user plugs in (udisks uses /media/<user> and /run/media/<user>).
struct VolumeTable {
    std::string mountInfoPath;
    std::vector<std::string> roots;

    // This process's mount table and the signed-in user's two media folders.
    static VolumeTable system();
};

// The mounted camera memory cards: removable volumes that hold a "DCIM" folder. The list keeps
// each card in its place while it stays mounted and adds newly mounted ones at the end, so the
// last card is the one plugged in most recently. GUI thread only.
class MemoryCards {
public:
    struct Card {
        std::string url;  // the volume's root folder
        std::string name; // the folder's last component, as the desktop named the mount
        bool operator==(const Card&) const = default;
    };
    using Scanner = std::function<std::vector<Card>()>;

    // `watched` is the file whose exceptional condition says the mount table changed.
    explicit MemoryCards(
        Scanner scan = [] { return MemoryCards::scan(VolumeTable::system()); },
        std::string watched = "/proc/self/mountinfo");
    ~MemoryCards();
    MemoryCards(const MemoryCards&) = delete;
    MemoryCards& operator=(const MemoryCards&) = delete;

    // Scans once and follows mounts and unmounts from now on; again while started does nothing.
    void start();
    // Stops following; the list keeps its last value.
    void stop();
    bool isStarted() const { return notifier_ != nullptr; }

    const std::vector<Card>& cards() const { return cards_.get(); }

    // The cards mounted now, in the mount table's order. Never the root file system; a volume
    // counts only with a "DCIM" folder (a file of that name does not do).
    static std::vector<Card> scan(const VolumeTable& table);

private:
    void rescan();

    Observable<std::vector<Card>> cards_;
    Scanner scan_;
    std::string watched_;
    int watchedFile_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace korvane
