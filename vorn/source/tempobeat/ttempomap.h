// TTempoMap, an unchangeable copy of the project's tempo map that any thread may convert with,
// and TMapSlot, through which the GUI thread hands new copies of such a map (tempo, signature)
// to the threads that read them without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {

// The tempo points in position order (the first at 0), each with its tempo as seconds per
// quarter note, the curve type that leads to it and its time in seconds, and the fixed
// (rehearsal) tempo with its mode. Built on the GUI thread; never changed afterwards, so its
// conversions run on any thread and neither allocate nor lock. Conversions without points take
// 120 quarter notes per minute.
class TTempoMap
{
public:
    struct Point
    {
        double position = 0.0; // ticks
        double seconds = 0.0;
        float secondsPerBeat = 0.5f;
        int32_t type = 0;      // the curve leading to the point: 0 jump, 1 ramp
    };

    // The generation tells the maps of one slot apart: each publication counts one up.
    TTempoMap(std::vector<Point> points, float fixedTempo, bool fixedMode, uint64_t generation = 0)
        : points_(std::move(points)), fixedTempo_(fixedTempo), fixedMode_(fixedMode), generation_(generation)
    {
    }

    // The fixed tempo in fixed mode, else getTempoByRule.
    float getTempoAt(double ticks) const;
    float getTempoAtSeconds(double seconds) const;
    // A jump holds the previous point's tempo, a ramp is the straight line between its points;
    // 120 for an unknown curve type. Before 0 the first point's, as the conversions count there.
    float getTempoByRule(double ticks) const;
    // The seconds per beat of getTempoByRule: on a jump's segment, and where a ramp leaves its
    // point, the point's own, exactly (its tempo set again can miss them by one float step);
    // inside a ramp those of the line's tempo; 120's for an unknown curve type.
    float getSecondsPerBeatByRule(double ticks) const;
    double ticksToSeconds(double ticks) const;
    // Rounded to a thousandth of a tick on the points' path.
    double secondsToTicks(double seconds) const;

    // The seconds of every point after the first from the positions, tempos and curve types;
    // the first point's are 0.
    static void computeSeconds(std::vector<Point>& points);

    const std::vector<Point>& getPoints() const { return points_; }
    float getFixedTempo() const { return fixedTempo_; }
    bool isFixedMode() const { return fixedMode_; }
    uint64_t getGeneration() const { return generation_; }

private:
    // The last point not after the position (the first when every point is later); -1
    // without points.
    int32_t segmentAt(double ticks) const;
    // The point whose segment holds the position, past ramps of no length; -1 without points
    // or where a curve type is unknown.
    int32_t rulingPoint(double ticks) const;
    int32_t following(int32_t index) const { return index + 1 < int32_t(points_.size()) ? index + 1 : -1; }
    int32_t typeOf(int32_t index) const;

    const std::vector<Point> points_;
    const float fixedTempo_;
    const bool fixedMode_;
    const uint64_t generation_;
};

// Whether the calling thread is the one that edits the global tracks and publishes their maps:
// the controller's main thread, without a controller the thread that made the track.
bool isModelThread(std::thread::id madeOn);

// The maps for the reading threads. The GUI thread publishes a new map with one pointer
// exchange; a reader counts itself in before it loads a pointer and out when it is done, all in
// one order with the exchange. The follower (the transport's clock) brings the newest map into
// force once it has anchored the position to it, and readers whose times hang on that anchoring
// (the engine's blocks) read the map in force; until a map was brought into force they read the
// newest. A replaced map is freed on the GUI thread once no reader is inside, save the one in
// force: a reader that counts itself in later loads the newest or the one in force. A map is
// made of the published arguments and its generation, which each publication counts one up.
template <class Map>
class TMapSlot
{
public:
    TMapSlot() = default;
    TMapSlot(const TMapSlot&) = delete;
    TMapSlot& operator=(const TMapSlot&) = delete;
    // No reader may be inside any more.
    ~TMapSlot() { delete current_.exchange(nullptr); }

    // Makes a map of the arguments, of the next generation, the one readers load; the previous
    // one is freed now or by a later publish or freeRetired. GUI thread.
    template <class... Args>
    void publish(Args&&... args)
    {
        auto* map = new Map(std::forward<Args>(args)..., ++generations_);
        if (const Map* old = current_.exchange(map, std::memory_order_seq_cst))
            retired_.emplace_back(old);
        freeRetired();
    }
    // Frees the replaced maps but the one in force and the kept one when no reader is inside.
    // GUI thread.
    void freeRetired()
    {
        // Every retired map left the slot before this count: a reader counted in later loads the
        // newest, the one in force or one the keeper handed on. The follower may bring the newest
        // into force after the count while a block read the one before, and the keeper may keep
        // another: both are read on both sides of the count, and nothing is freed when one moved.
        const Map* inForce = inForce_.load(std::memory_order_seq_cst);
        const Map* kept = kept_.load(std::memory_order_seq_cst);
        if (retired_.empty() || readers_.load(std::memory_order_seq_cst) != 0 ||
            inForce_.load(std::memory_order_seq_cst) != inForce || kept_.load(std::memory_order_seq_cst) != kept)
            return;
        std::erase_if(retired_, [inForce, kept](const std::unique_ptr<const Map>& map) {
            return map.get() != inForce && map.get() != kept;
        });
    }
    // Whether a map was published. GUI thread.
    bool hasMap() const { return current_.load(std::memory_order_relaxed) != nullptr; }

    enum Which
    {
        kNewest,
        kInForce
    };

    // Holds the newest map or the one in force at construction for its own life; null before
    // the first publish. Any thread: no allocation, no lock.
    class Reader
    {
    public:
        explicit Reader(const TMapSlot& slot, Which which = kNewest) : slot_(slot), map_(slot.enter(which)) {}
        ~Reader() { slot_.readers_.fetch_sub(1, std::memory_order_release); }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        const Map* get() const { return map_; }
        const Map* operator->() const { return map_; }

    private:
        const TMapSlot& slot_;
        const Map* map_;
    };

    // Brings the held map into force, or none (readers of the map in force then read the
    // newest). The follower's thread; one follower at a time.
    void bringIntoForce(const Reader& held) const { inForce_.store(held.get(), std::memory_order_seq_cst); }
    void withdrawFromForce() const { inForce_.store(nullptr, std::memory_order_seq_cst); }
    // Spares the held map from freeing until another is kept, for the one keeper that hands
    // maps on to other readers through a publication of its own (the engine's slice lists): it
    // publishes the map while it holds it and keeps it after, and its readers count themselves
    // in here before they load the publication. One keeper at a time.
    void keep(const Reader& held) const { kept_.store(held.get(), std::memory_order_seq_cst); }

    // What the reading gives of the newest map, which it must hold (published once at least).
    // Any thread: no allocation, no lock.
    template <class Read>
    auto read(Read reading) const
    {
        Reader map(*this);
        return reading(*map.get());
    }
    // The slot for a reading now, its newest map first brought up to date by update (which
    // publishes the edits of the maps' track) when the calling thread edits that track, the
    // track made on madeOn.
    template <class Update>
    const TMapSlot& upToDate(std::thread::id madeOn, Update update) const
    {
        if (isModelThread(madeOn))
            update();
        return *this;
    }

private:
    // Counts a reader in, then loads the map it reads.
    const Map* enter(Which which) const
    {
        readers_.fetch_add(1, std::memory_order_seq_cst);
        const Map* inForce = which == kInForce ? inForce_.load(std::memory_order_seq_cst) : nullptr;
        return inForce ? inForce : current_.load(std::memory_order_seq_cst);
    }

    std::atomic<const Map*> current_{nullptr};
    // The newest map or a retired one; the latter is freed once it is out of force.
    mutable std::atomic<const Map*> inForce_{nullptr};
    // A retired map kept stays until another is kept.
    mutable std::atomic<const Map*> kept_{nullptr};
    mutable std::atomic<int32_t> readers_{0};
    std::vector<std::unique_ptr<const Map>> retired_;
    uint64_t generations_ = 0;
};

using TTempoMapSlot = TMapSlot<TTempoMap>;

} // namespace vorn
