#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "Anvelle/Subject.h"
#include "sharedportable/Model/Property.h"

namespace {

class Owner;

// Only the owner may write a get-only holder: neither Set nor SetByOwner is reachable.
template <class P>
concept Writable = requires(P& p) {
    p.Set(1);
}
|| requires(P& p) {
    p.SetByOwner(1);
};
static_assert(!Writable<GetOnlyProperty<int, Owner, NULL_SYNCH>>);
static_assert(!Writable<ObservableGetOnlyProperty<int, Owner, MT_SYNCH, Subject>>);
static_assert(Writable<Property<int, NULL_SYNCH>>);

class Owner {
public:
    ObservableGetOnlyProperty<double, Owner, MT_SYNCH, Subject> scale{1.0};
    void Store(double v) { scale.SetByOwner(v); }
};

// Reads the holder from another thread inside the notification: this only finishes when
// the holder's lock is no longer held.
template <class Holder>
class ReadingObserver : public Observer {
public:
    explicit ReadingObserver(Holder& h) : holder(h) {}
    void Update(Subject*) override {
        std::thread reader([this] { seen.push_back(holder.Get()); });
        reader.join();
    }
    Holder& holder;
    std::vector<decltype(std::declval<Holder&>().Get())> seen;
};

TEST(PropertyTest, ObservableNotifiesOnEveryOwnerStoreButNotOnSet) {
    ObservableProperty<unsigned int, MT_SYNCH, Subject> dpi(96);
    ReadingObserver observer(dpi);
    dpi.Attach(&observer);

    dpi.SetByOwner(120);
    dpi.SetByOwner(120);  // unchanged: still a notification
    dpi.Set(144);         // plain store: none
    EXPECT_EQ(dpi.Get(), 144u);
    EXPECT_EQ(observer.seen, (std::vector<unsigned int>{120, 120}));
    dpi.Detach(&observer);
}

TEST(PropertyTest, ObservableGetOnlyNotifiesThroughItsOwner) {
    Owner owner;
    ReadingObserver observer(owner.scale);
    owner.scale.Attach(&observer);
    owner.Store(1.5);
    EXPECT_EQ(observer.seen, std::vector<double>{1.5});
    owner.scale.Detach(&observer);
}

TEST(PropertyTest, SharedPointerCopyOutlivesReplacement) {
    Property<std::shared_ptr<int>, MT_SYNCH> holder(std::make_shared<int>(7));
    std::shared_ptr<int> copy = holder.Get();
    holder.SetByOwner(std::make_shared<int>(8));
    EXPECT_EQ(*copy, 7);
    EXPECT_EQ(*holder.Get(), 8);
    EXPECT_EQ((Property<int, NULL_SYNCH>().Get()), 0) << "value-initialised";
}

}  // namespace
