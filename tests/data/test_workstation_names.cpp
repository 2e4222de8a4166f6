// The workstation's network name: the resolver's canonical name for the local host name.
#include "data/Workstation.h"

#include <QSysInfo>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>

using namespace galloran;

namespace
{
// The canonical name this test's resolver gives for the local host name.
const char* kCanonical = "kitchen-pc.ward.example";
} // namespace

// A resolver whose record for the local host name is an alias of kCanonical, as a
// hospital's DNS or /etc/hosts often has it. Other names go to the real resolver.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** res)
{
    using Fn = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "getaddrinfo"));
    const QByteArray local = QSysInfo::machineHostName().toUtf8();
    if (!node || local != node)
        return real(node, service, hints, res);
    addrinfo numeric{};
    numeric.ai_flags = AI_NUMERICHOST;
    numeric.ai_family = AF_INET;
    const int rc = real("127.0.0.1", service, &numeric, res);
    if (rc == 0 && hints && (hints->ai_flags & AI_CANONNAME))
        (*res)->ai_canonname = ::strdup(kCanonical); // freed by freeaddrinfo
    return rc;
}

TEST(WorkstationNames, ComputerNameIsTheResolversCanonicalName)
{
    ASSERT_FALSE(QSysInfo::machineHostName().isEmpty());
    EXPECT_EQ(GetResolvedLocalHostName(), QString::fromLatin1(kCanonical));
    // The operating system's own short name is unchanged by it.
    EXPECT_NE(GetLocalComputerName(), QString::fromLatin1(kCanonical));
}
