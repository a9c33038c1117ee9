#pragma once

namespace cocos2d {

// Intrusive reference count. An object starts with one reference, owned by whoever created it;
// autorelease() hands that reference to the current pool, which drops it when the frame ends.
class Ref {
public:
    void retain();
    void release();
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

protected:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

public:
    virtual ~Ref();

private:
    unsigned int _referenceCount = 1;
};

// Releases p if set and clears it.
template <typename T>
inline void safeRelease(T*& p)
{
    if (p) {
        p->release();
        p = nullptr;
    }
}

} // namespace cocos2d
