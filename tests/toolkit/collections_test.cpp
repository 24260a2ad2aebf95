/*
 * Checks three toolkit containers through their public behaviour: the string hash (bucket order,
 * growth, chaining, case folding and iterator staleness), the linked list (removal and iteration)
 * and the tree (depth-first and breadth-first walks, lookup by data and removal of the root). Tiny
 * helpers turn a hash's iteration into a key list so whole orderings can be compared at once.
 * Several expectations use hand-picked keys whose bucket positions are worked out from their hash
 * codes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/collections/linked_list.h"
#include "toolkit/collections/string_hash.h"
#include "toolkit/collections/tree.h"

namespace {

// Collects the keys in the order the hash's iterator visits them, so tests can compare whole
// bucket and chain orderings in one assertion.
template <class V>
std::vector<std::string> Keys(tStringHash<V>& hash) {
    std::vector<std::string> keys;
    // The walk stops at the first position with no valid entry. This matches hashes that have not
    // been modified during the walk.
    for (auto it = hash.getIterator(); it.validEntry(); it.next()) keys.push_back(it.getKey());
    return keys;
}

// A two-letter key that lands in the same bucket as vKey both before and after one growth
// from 10 to 21 buckets.
std::string CollidingKey(const std::string& vKey) {
    const auto target = lumora::StringHashCode(vKey, true);
    for (int a = 'a'; a <= 'z'; ++a)
        for (int b = 'a'; b <= 'z'; ++b) {
            const std::string key{char(a), char(b)};
            // 210 is 10 times 21, so any hash difference divisible by 210 leaves the same
            // remainder modulo both 10 and 21.
            if ((lumora::StringHashCode(key, true) - target) % 210 == 0) return key;
        }
    // Returns empty when no two-letter key qualifies; the caller asserts on that instead of
    // testing with a bad key.
    return {};
}

// The threshold is 8, yet nine keys still fit in 10 buckets; the tenth key is the one that
// triggers growth, from 10 to 21 buckets.
TEST(StringHashTest, GrowsAfterNineKeysAndKeepsBucketOrder) {
    tStringHash<int> hash(true, 10);
    EXPECT_EQ(hash.getThreshHold(), 8);  // 7.5 rounds to the even neighbour
    const std::string letters = "abcdefghi";
    for (char c : letters) hash.setValue(std::string(1, c), c);
    EXPECT_EQ(hash.getCapacity(), 10);
    // Single letters hash to their code: 'd' (100) sits in bucket 0, 'a' (97) in bucket 7.
    EXPECT_EQ(Keys(hash), (std::vector<std::string>{"d", "e", "f", "g", "h", "i", "a", "b", "c"}));
    hash.setValue("j", 'j');
    EXPECT_EQ(hash.getCapacity(), 21);
    // 21 times 0.75 is 15.75, which rounds to 16.
    EXPECT_EQ(hash.getThreshHold(), 16);
    // With 21 buckets, 'i' (105) lands in 0, 'j' (106) in 1, and 'a' (97) in 13 through 'h' (104)
    // in 20.
    EXPECT_EQ(Keys(hash),
              (std::vector<std::string>{"i", "j", "a", "b", "c", "d", "e", "f", "g", "h"}));
}

TEST(StringHashTest, ChainsListNewestFirstAndFlipOnGrowth) {
    const std::string other = CollidingKey("a");
    ASSERT_FALSE(other.empty());
    tStringHash<int> hash(true, 10);
    hash.setValue("a", 1);
    hash.setValue(other, 2);
    // The key added second comes first within the shared bucket.
    EXPECT_EQ(Keys(hash), (std::vector<std::string>{other, "a"}));
    // These eight fillers bring the count to ten keys, one more than fits, so the hash grows to 21
    // buckets.
    for (const char* filler : {"b", "c", "d", "e", "f", "g", "h", "i"}) hash.setValue(filler, 0);
    ASSERT_EQ(hash.getCapacity(), 21);
    auto keys = Keys(hash);
    const auto posA = std::find(keys.begin(), keys.end(), "a");
    const auto posOther = std::find(keys.begin(), keys.end(), other);
    EXPECT_EQ(posOther, posA + 1);  // the growth reversed the chain
}

// The false argument makes keys compare without regard to case, so "Glow", "GLOW" and "glow" are
// one entry.
TEST(StringHashTest, ReplacingRemovingAndCase) {
    int first = 1, second = 2;
    tStringHash<int*> hash(false, 10);
    // setValue returns true only when it adds a new key.
    EXPECT_TRUE(hash.setValue("Glow", &first));
    auto it = hash.getIterator();
    EXPECT_FALSE(hash.setValue("GLOW", &second));  // same key, value replaced
    EXPECT_EQ(hash.getCount(), 1);
    EXPECT_EQ(*hash.getValue("glow"), &second);
    EXPECT_EQ(it.getKey(), "Glow");  // the stored key text stays, the iterator stays valid
    // Removing an absent key gives a null value and leaves the count alone.
    EXPECT_EQ(hash.remove("missing"), nullptr);
    EXPECT_EQ(hash.getCount(), 1);

    // With case-sensitive keys, the two spellings are separate entries and removing one leaves the
    // other.
    tStringHash<int*> sensitive(true, 10);
    sensitive.setValue("Glow", &first);
    sensitive.setValue("GLOW", &second);
    EXPECT_EQ(sensitive.getCount(), 2);
    EXPECT_EQ(sensitive.remove("Glow"), &first);
    EXPECT_EQ(sensitive.getValue("Glow"), nullptr);
}

TEST(StringHashTest, IteratorsGoStaleOnStructuralChangesOnly) {
    tStringHash<std::unique_ptr<int>> hash(true, 10);
    for (int i = 0; i < 5; ++i) hash.setValue("k" + std::to_string(i), std::make_unique<int>(i));
    // Removing through the iterator keeps it usable and visits every entry once.
    int visited = 0;
    // After it.remove() the current position holds no entry. The extra hasNext() check keeps the
    // loop going to the remaining entries.
    for (auto it = hash.getIterator(); it.validEntry() || it.hasNext(); it.next()) {
        if (!it.validEntry()) continue;
        ++visited;
        // Values 0, 2 and 4 are removed, leaving 1 and 3.
        if (**it.getValue() % 2 == 0) it.remove();
    }
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(hash.getCount(), 2);

    auto stale = hash.getIterator();
    // deleteAll is a structural change, so any iterator taken before it goes stale and throws on
    // next().
    hash.deleteAll();
    EXPECT_EQ(hash.getCount(), 0);
    EXPECT_FALSE(stale.isValid());
    try {
        stale.next();
        FAIL() << "a stale iterator must raise";
    } catch (const ECollectionException& e) {
        EXPECT_STREQ(e.what(), "Iterator no longer valid");
    }
    // On an empty hash, the iterator has no entry, and writing through it throws instead of
    // creating one.
    auto empty = hash.getIterator();
    EXPECT_FALSE(empty.validEntry());
    EXPECT_THROW(empty.setValue(nullptr), ECollectionException);
}

TEST(LinkedListTest, RemoveObjectAndIteration) {
    TLinkedList<int> list;
    // 7 is both the head and the tail here, so RemoveObject must handle both ends.
    for (int v : {7, 1, 7, 2, 7}) list.Add(v);
    // One call removes every 7, not just the first, so the second call finds none.
    EXPECT_TRUE(list.RemoveObject(7));  // head included
    EXPECT_FALSE(list.RemoveObject(7));
    std::vector<int> seen;
    for (auto it = list.GetIterator(); it.HasNext();) seen.push_back(it.Next());
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(list.RemoveFirst(), 1);
    // Remove takes the one remaining value; on the empty list it yields 0 instead of throwing.
    EXPECT_EQ(list.Remove(), 2);
    EXPECT_EQ(list.Remove(), 0);
    EXPECT_FALSE(list.GetIterator().HasNext());
}

TEST(TreeTest, DepthAndBreadthFirstOrder) {
    TTree<std::string> tree;
    // A null parent makes the new node the root.
    TTreeNode<std::string>* root = tree.AddChildToNode(nullptr, "root");
    auto* a = root->AddChild("A");
    a->AddChild("A1");
    a->AddChild("A2");
    root->AddChild("B")->AddChild("B1");
    auto walk = [&](TTreeIteratorType type) {
        std::vector<std::string> order;
        auto it = tree.GetIterator(type);
        while (it && it->HasNext()) order.push_back(it->Next());
        return order;
    };
    EXPECT_EQ(walk(TDepthFirst), (std::vector<std::string>{"root", "A", "A1", "A2", "B", "B1"}));
    EXPECT_EQ(walk(TBreadthFirst), (std::vector<std::string>{"root", "A", "B", "A1", "A2", "B1"}));
    EXPECT_EQ(tree.Size(), 6);
    // AddChildBreadthFirst returns the node whose data matched, which becomes the parent. Data
    // that matches no node gives null and adds nothing.
    EXPECT_EQ(tree.AddChildBreadthFirst("B1", "B1x")->m_Data, "B1");
    EXPECT_EQ(tree.AddChildBreadthFirst("nowhere", "x"), nullptr);
    TTree<std::string> empty;
    // An empty tree gives no iterator at all, which is why the walk lambda checks it before use.
    EXPECT_FALSE(empty.GetIterator(TDepthFirst));
}

TEST(TreeTest, RemovingTheRootPromotesItsFirstChild) {
    TTree<std::string> tree;
    auto* root = tree.AddChildToNode(nullptr, "root");
    auto* c1 = root->AddChild("C1");
    c1->AddChild("C1a");
    root->AddChild("C2");
    root->AddChild("C3");
    // Removing the root with a null parent hands it back with its children taken away.
    auto old = tree.RemoveChild(nullptr, "root");
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->m_Children.empty());
    // The first child, C1, becomes the root. It keeps its own child first, and the old root's
    // other children are appended after it with their parent pointers updated.
    ASSERT_EQ(tree.m_Root.get(), c1);
    std::vector<std::string> children;
    for (auto& child : c1->m_Children) {
        children.push_back(child->m_Data);
        EXPECT_EQ(child->m_ParentNode, c1);
    }
    EXPECT_EQ(children, (std::vector<std::string>{"C1a", "C2", "C3"}));
    // After the root left, four nodes remained; removing C2 by its data leaves C1, C1a and C3.
    tree.RemoveChild(std::string("C2"));
    EXPECT_EQ(tree.Size(), 3);
}

}  // namespace
