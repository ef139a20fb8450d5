#pragma once
// libcurl's process-wide set-up, made once in each executable's main before any thread
// starts and undone when main ends.
namespace vc {

class CurlGlobal {
public:
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal &) = delete;
    CurlGlobal &operator=(const CurlGlobal &) = delete;
};

}  // namespace vc
