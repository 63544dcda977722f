// AudioBuffer and AudioBufferPool.
#include "audio/buffers/audiobufferpool.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vorn {

namespace {

struct PooledBlock
{
    void* data;
    int64_t capacity;
};

struct Pool
{
    std::mutex lock;
    PooledBlock blocks[AudioBufferPool::kMaxPooled] = {};
    int32_t count = 0;
};

Pool& pool()
{
    static Pool* instance = new Pool; // outlives every static buffer that gives back at exit
    return *instance;
}

void* allocateZeroed(int64_t bytes)
{
    if (bytes <= 0)
        return nullptr;
    const uint64_t rounded = (uint64_t(bytes) + 15u) & ~uint64_t(15u);
    void* block = std::aligned_alloc(16, size_t(rounded));
    if (block)
        std::memset(block, 0, size_t(rounded));
    return block;
}

} // namespace

AudioBuffer::~AudioBuffer()
{
    std::free(data);
}

void AudioBufferPool::obtain(AudioBuffer& buffer, int64_t bytes)
{
    if (!buffer.data) {
        Pool& p = pool();
        std::lock_guard<std::mutex> guard(p.lock);
        for (int32_t i = p.count - 1; i >= 0; --i) {
            if (p.blocks[i].capacity >= bytes) {
                buffer.data = p.blocks[i].data;
                buffer.capacity = p.blocks[i].capacity;
                for (int32_t j = i; j + 1 < p.count; ++j)
                    p.blocks[j] = p.blocks[j + 1];
                --p.count;
                break;
            }
        }
    }
    if (buffer.capacity >= bytes)
        return;
    std::free(buffer.data);
    buffer.data = allocateZeroed(bytes);
    buffer.capacity = buffer.data ? bytes : 0;
}

void AudioBufferPool::giveBack(AudioBuffer& buffer)
{
    if (!buffer.data)
        return;
    Pool& p = pool();
    void* evicted = nullptr;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        if (p.count == kMaxPooled) {
            evicted = p.blocks[0].data;
            for (int32_t j = 0; j + 1 < p.count; ++j)
                p.blocks[j] = p.blocks[j + 1];
            --p.count;
        }
        p.blocks[p.count++] = {buffer.data, buffer.capacity};
    }
    std::free(evicted);
    buffer.data = nullptr;
    buffer.capacity = 0;
}

void AudioBufferPool::purge()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    for (int32_t i = 0; i < p.count; ++i)
        std::free(p.blocks[i].data);
    p.count = 0;
}

int32_t AudioBufferPool::countPooled()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.count;
}

} // namespace vorn
