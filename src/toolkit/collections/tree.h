#pragma once
// A general tree of borrowed items (nodes never free their data) with depth-first (pre-order)
// and breadth-first iteration. A node owns its children; the parent link is a plain pointer
// because a child never outlives the node that owns it.

#include <deque>
#include <memory>
#include <optional>
#include <vector>

enum TTreeIteratorType { TDepthFirst = 0, TBreadthFirst = 1 };

template <class T>
class TTreeNode {
  public:
    T m_Data{};
    TTreeNode* m_ParentNode = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> m_Children;

    explicit TTreeNode(T vData = T{}, TTreeNode* vParent = nullptr)
        : m_Data(std::move(vData)), m_ParentNode(vParent) {}

    // Appends a new child holding vData and returns it.
    TTreeNode* AddChild(T vData) {
        m_Children.push_back(std::make_unique<TTreeNode>(std::move(vData), this));
        return m_Children.back().get();
    }
    TTreeNode* AddChild(std::unique_ptr<TTreeNode> vNode) {
        if (!vNode) return nullptr;
        vNode->m_ParentNode = this;
        m_Children.push_back(std::move(vNode));
        return m_Children.back().get();
    }
    // Unlinks a direct child and hands it back with its parent cleared (dropping it frees it);
    // null when it is not a child.
    std::unique_ptr<TTreeNode> RemoveChild(TTreeNode* vNode) {
        for (auto it = m_Children.begin(); it != m_Children.end(); ++it) {
            if (it->get() != vNode) continue;
            auto removed = std::move(*it);
            m_Children.erase(it);
            removed->m_ParentNode = nullptr;
            return removed;
        }
        return nullptr;
    }
    // The first direct child holding vData, unlinked; null when none or when this node holds
    // no data.
    std::unique_ptr<TTreeNode> RemoveChildObject(const T& vData) {
        if (m_Data == T{}) return nullptr;
        for (auto& child : m_Children)
            if (child->m_Data == vData) return RemoveChild(child.get());
        return nullptr;
    }
    void ClearChildren() { m_Children.clear(); }

    // This node when it holds vData, else the first match in pre-order.
    TTreeNode* GetChild(const T& vData) { return GetChildDepthFirst(vData); }
    TTreeNode* GetChildDepthFirst(const T& vData) {
        if (m_Data == vData) return this;
        for (auto& child : m_Children)
            if (auto* found = child->GetChildDepthFirst(vData)) return found;
        return nullptr;
    }
    // This node, then its direct children in order, then each child's subtree in order.
    TTreeNode* GetChildBreadthFirst(const T& vData) {
        if (m_Data == vData) return this;
        for (auto& child : m_Children)
            if (child->m_Data == vData) return child.get();
        for (auto& child : m_Children)
            if (auto* found = child->GetChildBreadthFirst(vData)) return found;
        return nullptr;
    }
    // This node plus all descendants.
    int Size() const {
        int size = 1;
        for (const auto& child : m_Children) size += child->Size();
        return size;
    }
};

template <class T>
class TTreeIterator {
  public:
    TTreeIterator(TTreeNode<T>* vRoot, TTreeIteratorType vIteratorType)
        : m_Root(vRoot), m_IteratorType(vIteratorType) {}

    bool HasNext() const {
        if (!m_Started) return m_Root != nullptr;
        if (m_IteratorType == TBreadthFirst) return !m_Queue.empty();
        for (const auto& level : m_Stack)
            if (level.next < level.node->m_Children.size()) return true;
        return false;
    }

    // The next node's data; T{} when the walk is over.
    T Next() {
        TTreeNode<T>* node = Step();
        return node ? node->m_Data : T{};
    }

  private:
    struct TOpenLevel {
        TTreeNode<T>* node;
        size_t next;
    };

    TTreeNode<T>* Step() {
        if (!m_Started) {
            m_Started = true;
            if (!m_Root) return nullptr;
            Open(m_Root);
            return m_Root;
        }
        if (m_IteratorType == TBreadthFirst) {
            if (m_Queue.empty()) return nullptr;
            TTreeNode<T>* node = m_Queue.front();
            m_Queue.pop_front();
            Open(node);
            return node;
        }
        while (!m_Stack.empty()) {
            auto& top = m_Stack.back();
            if (top.next >= top.node->m_Children.size()) {
                m_Stack.pop_back();
                continue;
            }
            TTreeNode<T>* child = top.node->m_Children[top.next++].get();
            Open(child);
            return child;
        }
        return nullptr;
    }

    void Open(TTreeNode<T>* vNode) {
        if (m_IteratorType == TDepthFirst) {
            m_Stack.push_back({vNode, 0});
            return;
        }
        for (auto& child : vNode->m_Children) m_Queue.push_back(child.get());
    }

    TTreeNode<T>* m_Root;
    TTreeIteratorType m_IteratorType;
    bool m_Started = false;
    std::vector<TOpenLevel> m_Stack;
    std::deque<TTreeNode<T>*> m_Queue;
};

template <class T>
class TTree {
  public:
    std::unique_ptr<TTreeNode<T>> m_Root;

    // With a parent: a new child of it. Without: a new root, the old root its only child.
    TTreeNode<T>* AddChildToNode(TTreeNode<T>* vParent, T vChildData) {
        if (vParent) return vParent->AddChild(std::move(vChildData));
        auto root = std::make_unique<TTreeNode<T>>(std::move(vChildData));
        if (m_Root) root->AddChild(std::move(m_Root));
        m_Root = std::move(root);
        return m_Root.get();
    }
    // Adds the child under the node holding vParentData (found breadth-first) and returns that
    // node; on an empty tree only T{} as parent data is accepted and the child becomes the root.
    TTreeNode<T>* AddChildBreadthFirst(const T& vParentData, T vChildData) {
        if (!m_Root) {
            if (!(vParentData == T{})) return nullptr;
            m_Root = std::make_unique<TTreeNode<T>>(std::move(vChildData));
            return nullptr;
        }
        TTreeNode<T>* parent = m_Root->GetChildBreadthFirst(vParentData);
        if (!parent) return nullptr;
        parent->AddChild(std::move(vChildData));
        return parent;
    }
    // Finds the node depth-first and frees it with its subtree; the root is replaced as by
    // RemoveRoot.
    void RemoveChild(const T& vData) {
        if (!m_Root) return;
        TTreeNode<T>* node = m_Root->GetChildDepthFirst(vData);
        if (!node) return;
        if (node->m_ParentNode) {
            node->m_ParentNode->RemoveChild(node);
            return;
        }
        RemoveRoot();
    }
    // With a parent: its first direct child holding vChildData is freed. Without, when the root
    // holds vChildData: the root is taken out (see RemoveRoot) and returned.
    std::unique_ptr<TTreeNode<T>> RemoveChild(TTreeNode<T>* vParent, const T& vChildData) {
        if (vParent) {
            vParent->RemoveChildObject(vChildData);
            return nullptr;
        }
        if (!m_Root || !(m_Root->m_Data == vChildData)) return nullptr;
        return RemoveRoot();
    }
    std::unique_ptr<TTreeNode<T>> RemoveChildObjectDepthFirst(const T& vParentData,
                                                              const T& vChildData) {
        TTreeNode<T>* parent = m_Root ? m_Root->GetChildDepthFirst(vParentData) : nullptr;
        return RemoveChild(parent, vChildData);
    }
    // The root's first child becomes the root and adopts the old root's other children after
    // its own; the old root is handed back without children.
    std::unique_ptr<TTreeNode<T>> RemoveRoot() {
        if (!m_Root) return nullptr;
        auto oldRoot = std::move(m_Root);
        if (oldRoot->m_Children.empty()) return oldRoot;
        auto children = std::move(oldRoot->m_Children);
        oldRoot->m_Children.clear();
        m_Root = std::move(children.front());
        m_Root->m_ParentNode = nullptr;
        for (size_t i = 1; i < children.size(); ++i) m_Root->AddChild(std::move(children[i]));
        return oldRoot;
    }
    int Size() const { return m_Root ? m_Root->Size() : 0; }
    void Clear() { m_Root.reset(); }
    // Nothing on an empty tree.
    std::optional<TTreeIterator<T>> GetIterator(TTreeIteratorType vIteratorType) {
        if (!m_Root) return std::nullopt;
        return TTreeIterator<T>(m_Root.get(), vIteratorType);
    }
};
