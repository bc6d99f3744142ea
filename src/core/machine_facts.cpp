/*
 * Collects the facts the session log reports about the machine. The facts are the processor count,
 * the CPU feature bits read with CPUID, the clock, the total memory, the kernel from uname and the
 * distribution from os-release. The clock comes from /proc/cpuinfo or is measured with the
 * time-stamp counter. The memory comes from /proc/meminfo, or from sysconf as a fallback.
 * GatherMachineFacts runs each probe once and copies in the screen facts the caller passes.
 * DescribeMachine turns the result into text lines between "+SysInfo" and "-SysInfo", which the
 * log's Log indents.
 */
#include "core/machine_facts.h"

#include "core/format.h"
#include "core/stream.h"
#include "core/system_helper.h"
#include "core/text_util.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define ZV_HAVE_X86 1
#endif

namespace zv {

TCpuFeatures DetectCpuFeatures() {
  TCpuFeatures f;
#ifdef ZV_HAVE_X86
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Leaf 1 sets mmx, sse and sse2 from edx bits 23, 25 and 26, and sse3 from ecx bit 0.
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    f.mmx = d & (1u << 23);
    f.mmx2 = d & (1u << 22);
    f.sse = d & (1u << 25);
    f.sse2 = d & (1u << 26);
    f.sse3 = c & 1u;
  }
  // The extended leaf is read only when the highest extended leaf reaches 0x80000001; its edx bit
  // 29 is the 64-bit long-mode flag, and bit 22 can also set mmx2.
  if (__get_cpuid_max(0x80000000u, nullptr) >= 0x80000001u && __get_cpuid(0x80000001u, &a, &b, &c, &d)) {
    f.mmx2 = f.mmx2 || (d & (1u << 22));
    f.x64 = d & (1u << 29);
  }
#endif
  return f;
}

uint32_t MeasureCpuMHz() {
#ifdef ZV_HAVE_X86
  // The first sleep is not measured; ticks over the 20 ms window divided by 20000 give MHz, so
  // 60,000,000 ticks read as 3000 MHz.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  uint64_t t0 = __rdtsc();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  uint64_t t1 = __rdtsc();
  return static_cast<uint32_t>(t1 - t0) / 20000u;
#else
  return 0;
#endif
}

uint32_t CpuMHzOf(const std::string& cpuinfo) {
  std::istringstream in(cpuinfo);
  std::string line;
  while (std::getline(in, line)) {
    // Only the first line starting with "cpu MHz" is used; an unusable value there gives 0 rather
    // than trying a later processor's line.
    if (!StartsText("cpu MHz", line))
      continue;
    const size_t colon = line.find(':');
    const std::optional<double> mhz =
        colon == std::string::npos ? std::nullopt : ParseDecimal(Trim(std::string_view(line).substr(colon + 1)));
    // Written as !(*mhz > 0) so that NaN is rejected too; values above 1e6 MHz count as bogus.
    if (!mhz || !(*mhz > 0) || *mhz > 1e6)
      return 0;
    // Rounds half to even: "2596.126" gives 2596, and 2596.5 also gives 2596.
    return static_cast<uint32_t>(RoundHalfEven(*mhz));
  }
  return 0;
}

uint64_t TotalMemoryBytes() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kb = 0;
  std::string unit;
  // Reads whitespace-separated triples such as "MemTotal: 16318480 kB"; the kB figure times 1024
  // gives bytes.
  while (in >> key >> kb >> unit) {
    if (key == "MemTotal:")
      return kb * 1024;
  }
  // Fallback when /proc/meminfo cannot be read or has no MemTotal: page count times page size, or
  // 0 when either is unknown.
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

namespace {

std::string ReadDistribution() {
  // /etc is tried before /usr/lib, and the first PRETTY_NAME line found wins; no line in either
  // file gives empty text.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (!StartsText("PRETTY_NAME=", line))
        continue;
      // 12 is the length of "PRETTY_NAME="; a value in matching quotes loses them, so "\"My OS
      // 1\"" becomes My OS 1.
      std::string v = line.substr(12);
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      return v;
    }
  }
  return {};
}

} // namespace

TMachineFacts GatherMachineFacts(const TScreenFacts& screen) {
  TMachineFacts m;
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  // A failed or zero sysconf answer counts as one processor.
  m.processors = n > 0 ? static_cast<int>(n) : 1;
  m.cpu = DetectCpuFeatures();
  // The kernel's figure where it tells one: measuring takes 30 ms of the start.
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string text((std::istreambuf_iterator<char>(cpuinfo)), std::istreambuf_iterator<char>());
  m.mhz = CpuMHzOf(text);
  if (m.mhz == 0)
    m.mhz = MeasureCpuMHz();
  m.ramBytes = TotalMemoryBytes();
  struct utsname u {};
  if (::uname(&u) == 0) {
    m.osKnown = true;
    m.osName = u.sysname;
    m.osRelease = u.release;
    // Major, minor and build are fields 0, 1 and 2 of the release text as NumberField splits it.
    m.osMajor = static_cast<int>(NumberField(m.osRelease, 0));
    m.osMinor = static_cast<int>(NumberField(m.osRelease, 1));
    m.osBuild = static_cast<int>(NumberField(m.osRelease, 2));
  }
  m.distribution = ReadDistribution();
  m.screen = screen;
  return m;
}

std::vector<std::string> DescribeMachine(const TMachineFacts& m, int64_t counterFrequency) {
  std::vector<std::string> lines;
  lines.push_back("+SysInfo");
  const TCpuFeatures& c = m.cpu;
  // A missing feature leaves an empty string, but its separating blank stays, so the Caps list can
  // hold runs of blanks.
  lines.push_back(Format(" CPU x%d, %d MHz; Caps: %s %s %s %s %s %s", m.processors, m.mhz, c.mmx ? "MMX" : "",
                         c.mmx2 ? " MMX2" : "", c.sse ? " SSE" : "", c.sse2 ? " SSE2" : "", c.sse3 ? " SSE3" : "",
                         c.x64 ? " 64" : ""));
  // Whole mebibytes, truncated: 1.5 GiB of bytes shows as 1536.
  lines.push_back(" RAM " + std::to_string(m.ramBytes >> 20) + " Mb");
  if (m.osKnown)
    lines.push_back(Format(" %s %s (%d.%d build %d)", m.osName, m.osRelease, m.osMajor, m.osMinor, m.osBuild));
  lines.push_back(" Distro=" + m.distribution);
  // counterFrequency is the log clock's ticks per second, or 0 when Start found the clock
  // unusable.
  lines.push_back(Format(" MicroFreq = %d", counterFrequency));
  lines.push_back(" Screen Resolution: " +
                  Format("%dx%dx%d, %dHz", m.screen.width, m.screen.height, m.screen.depth, m.screen.refresh));
  lines.push_back(" Monitor count: " + std::to_string(m.screen.monitors));
  lines.push_back("-SysInfo");
  return lines;
}

} // namespace zv
