// A test helper: a display of its own between one client and a local X server that tells the
// client the server takes image data most significant byte first, as a server on a big-endian
// machine does, and turns the images the client sends into the local server's order.
#pragma once

#include "xdisplayproxy.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>

namespace vorn {

class SwappedImageXDisplay
{
public:
    // serverDisplay names the local server (":N"), whose image byte order is the least
    // significant byte first.
    explicit SwappedImageXDisplay(const std::string& serverDisplay)
        : proxy_(
              serverDisplay, 300,
              [this](const char* bytes, size_t n, int server) {
                  sent_.append(bytes, n);
                  return forwardRequests(sent_, server);
              },
              [this](const char* bytes, size_t n, int client) {
                  answered_.append(bytes, n);
                  return forwardAnswers(answered_, client);
              })
    {
    }

    // Listening, and its thread runs.
    bool isOpen() const { return proxy_.isOpen(); }
    // The display to give the client (":N").
    const std::string& name() const { return proxy_.name(); }
    // How many images of 16 or 32 bits a pixel the client sent.
    int32_t swappedImages() const { return swapped_.load(); }

private:
    static constexpr uint8_t kPutImage = 72;

    static uint32_t le16(const std::string& b, size_t at)
    {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
    }
    static uint32_t le32(const std::string& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

    // The image's pixel units in the local server's order: the client wrote them most
    // significant byte first. Only units of 2 and 4 bytes change.
    void swapImage(std::string& request, size_t header)
    {
        const uint8_t format = uint8_t(request[1]);
        const uint8_t depth = uint8_t(request[header - 3]);
        const size_t unit = format != 2 || depth == 1 || depth > 16 ? 4 : depth > 8 ? 2 : 1;
        if (unit == 1)
            return;
        for (size_t at = header; at + unit <= request.size(); at += unit)
            std::reverse(request.begin() + long(at), request.begin() + long(at + unit));
        if (format == 2 && depth > 8)
            swapped_ += 1;
    }

    // Sends the whole requests of what the client sent so far, the images among them swapped;
    // false when the server cannot be written to. The client's setup comes first.
    bool forwardRequests(std::string& sent, int server)
    {
        for (;;) {
            size_t length = 0;
            size_t header = 24;
            if (!setupSent_) {
                if (sent.size() < 12)
                    return true;
                auto padded = [](uint32_t n) { return (n + 3) / 4 * 4; };
                length = 12 + padded(le16(sent, 6)) + padded(le16(sent, 8));
            } else {
                if (sent.size() < 4)
                    return true;
                length = size_t(le16(sent, 2)) * 4;
                if (length == 0) {
                    if (sent.size() < 8)
                        return true;
                    length = size_t(le32(sent, 4)) * 4;
                    header = 28;
                }
            }
            if (sent.size() < length)
                return true;
            std::string request = sent.substr(0, length);
            sent.erase(0, length);
            if (setupSent_ && uint8_t(request[0]) == kPutImage && request.size() >= header)
                swapImage(request, header);
            setupSent_ = true;
            if (!XDisplayProxy::sendAll(request.data(), request.size(), server))
                return false;
        }
    }

    // Sends what the server answered; in the setup's answer, once whole, the image byte order
    // becomes the most significant byte first.
    bool forwardAnswers(std::string& answered, int client)
    {
        if (!setupAnswered_) {
            if (answered.size() < 8 || answered.size() < 8 + size_t(le16(answered, 6)) * 4)
                return true;
            if (answered[0] == 1 && answered.size() > 30)
                answered[30] = 1;
            setupAnswered_ = true;
        }
        const bool sentAll = XDisplayProxy::sendAll(answered.data(), answered.size(), client);
        answered.clear();
        return sentAll;
    }

    std::string sent_;
    std::string answered_;
    bool setupSent_ = false;
    bool setupAnswered_ = false;
    std::atomic<int32_t> swapped_{0};
    // Last: its thread ends before the rest goes.
    XDisplayProxy proxy_;
};

} // namespace vorn
