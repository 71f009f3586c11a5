// Little-endian binary fields for the batch records: a writer that appends
// and a reader that checks every length against what is left, so a
// truncated or forged record is refused instead of read past its end.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace xrv {

class WireWriter {
 public:
  template <class T>
  void put(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    buf_.append(reinterpret_cast<const char *>(&v), sizeof(T));
  }
  void put_str(const std::string &s) {
    put<uint64_t>(s.size());
    buf_.append(s);
  }
  template <class T>
  void put_vec(const std::vector<T> &v) {
    static_assert(std::is_trivially_copyable_v<T>);
    put<uint64_t>(v.size());
    if (!v.empty()) buf_.append(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(T));
  }
  void put_strs(const std::vector<std::string> &v) {
    put<uint64_t>(v.size());
    for (const std::string &s : v) put_str(s);
  }
  std::string &data() { return buf_; }

 private:
  std::string buf_;
};

class WireReader {
 public:
  WireReader(const char *p, size_t n) : p_(p), n_(n) {}
  explicit WireReader(const std::string &s) : p_(s.data()), n_(s.size()) {}
  template <class T>
  bool get(T *v) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (n_ < sizeof(T)) return false;
    std::memcpy(v, p_, sizeof(T));
    p_ += sizeof(T);
    n_ -= sizeof(T);
    return true;
  }
  bool get_str(std::string *s) {
    uint64_t len;
    if (!get(&len) || len > n_) return false;
    s->assign(p_, (size_t)len);
    p_ += len;
    n_ -= len;
    return true;
  }
  template <class T>
  bool get_vec(std::vector<T> *v) {
    static_assert(std::is_trivially_copyable_v<T>);
    uint64_t len;
    if (!get(&len) || len > n_ / sizeof(T)) return false;
    v->resize((size_t)len);
    if (len) std::memcpy(v->data(), p_, (size_t)len * sizeof(T));
    p_ += len * sizeof(T);
    n_ -= len * sizeof(T);
    return true;
  }
  bool get_strs(std::vector<std::string> *v) {
    uint64_t len;
    // Every string takes at least its 8-byte length.
    if (!get(&len) || len > n_ / 8) return false;
    v->resize((size_t)len);
    for (auto &s : *v)
      if (!get_str(&s)) return false;
    return true;
  }
  bool at_end() const { return n_ == 0; }

 private:
  const char *p_;
  size_t n_;
};

}  // namespace xrv
