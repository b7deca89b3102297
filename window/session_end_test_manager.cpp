// Test program: an X11 session manager (XSMP, through libSM) for one client.
// It takes connections on its local sockets alone (run it in a network
// namespace of its own: libICE listens on TCP too), writes the address of
// its socket in the file system, for the client's SESSION_MANAGER, into the
// file argv[1], takes one client, and then
// does what each line of its standard input says:
//   "shutdown"   SaveYourself (both kinds of state, a shutdown, any
//                interaction allowed), granting the interaction asked for;
//   "cancelled"  ShutdownCancelled;
//   "die"        Die.
// It prints a line for each step of the client's: "registered",
// "interacting" (its turn to ask has been given), "done" or "done cancel"
// (its InteractDone, the second asking to cancel the shutdown), "saved" or
// "not saved" (its SaveYourselfDone), and "closed" when it has gone; then it
// ends. Linux only.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace {

SmsConn client = nullptr;
bool closed = false;

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

Status Register(SmsConn conn, SmPointer, char* previousId)
{
    std::free(previousId);
    char* id = SmsGenerateClientID(conn);
    SmsRegisterClientReply(conn, id);
    std::free(id);
    Say("registered");
    return 1;
}

void InteractRequest(SmsConn conn, SmPointer, int)
{
    SmsInteract(conn);
    Say("interacting");
}

void InteractDone(SmsConn, SmPointer, Bool cancelShutdown)
{
    Say(cancelShutdown ? "done cancel" : "done");
}

void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) { }

void Phase2Request(SmsConn conn, SmPointer)
{
    SmsSaveYourselfPhase2(conn);
}

void SaveYourselfDone(SmsConn, SmPointer, Bool success)
{
    Say(success ? "saved" : "not saved");
}

void CloseConnection(SmsConn conn, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    SmsCleanUp(conn);
    closed = true;
    Say("closed");
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void GetProperties(SmsConn conn, SmPointer)
{
    SmsReturnProperties(conn, 0, nullptr);
}

Status NewClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    client = conn;
    *mask = ~0UL;
    callbacks->register_client.callback = Register;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_done.callback = InteractDone;
    callbacks->save_yourself_request.callback = SaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = Phase2Request;
    callbacks->save_yourself_done.callback = SaveYourselfDone;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    return 1;
}

// Any host may connect: the only listener kept is a local socket.
Bool AnyHost(char*)
{
    return True;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    char error[256] = "";
    if (!SmsInitialize("strevane-test", "1.0", NewClient, nullptr, AnyHost, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    // Linux's abstract socket ("local/host:@/tmp/.ICE-unix/N") lies in the
    // namespace; its twin in the file system ("unix/host:/tmp/...") is
    // reached from outside it.
    std::vector<IceListenObj> local;
    std::string named;
    for (int i = 0; i < count; ++i) {
        char* address = IceGetListenConnectionString(listeners[i]);
        if (std::strncmp(address, "local/", 6) == 0 || std::strncmp(address, "unix/", 5) == 0) {
            local.push_back(listeners[i]);
            IceSetHostBasedAuthProc(listeners[i], AnyHost);
            if (!std::strstr(address, ":@"))
                named = address;
        }
        std::free(address);
    }
    if (named.empty()) {
        std::fputs("no local socket in the file system\n", stderr);
        return 1;
    }
    // Written whole, then named: the reader sees the whole address or none.
    const std::string part = std::string(argv[1]) + ".part";
    std::FILE* out = std::fopen(part.c_str(), "w");
    if (!out || std::fprintf(out, "%s\n", named.c_str()) < 0 || std::fclose(out) != 0
        || std::rename(part.c_str(), argv[1]) != 0)
        return 1;

    IceConn connection = nullptr;
    std::string input;
    while (!closed) {
        std::vector<pollfd> fds { { STDIN_FILENO, POLLIN, 0 } };
        if (connection) {
            fds.push_back({ IceConnectionNumber(connection), POLLIN, 0 });
        } else {
            for (IceListenObj listener : local)
                fds.push_back({ IceGetListenConnectionNumber(listener), POLLIN, 0 });
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            return 1;
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            if (!connection) {
                IceAcceptStatus accepted;
                connection = IceAcceptConnection(local[i - 1], &accepted);
                if (!connection)
                    continue;
                while (IceConnectionStatus(connection) == IceConnectPending)
                    IceProcessMessages(connection, nullptr, nullptr);
                if (IceConnectionStatus(connection) != IceConnectAccepted)
                    return 1;
                break;
            }
            if (IceProcessMessages(connection, nullptr, nullptr)
                == IceProcessMessagesConnectionClosed) {
                if (!closed)
                    Say("closed");
                closed = true;
            }
        }
        if (fds[0].revents) {
            char bytes[64];
            const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (n <= 0)
                break;
            input.append(bytes, static_cast<std::size_t>(n));
            for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                if (!client)
                    continue;
                if (line == "shutdown")
                    SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
                else if (line == "cancelled")
                    SmsShutdownCancelled(client);
                else if (line == "die")
                    SmsDie(client);
            }
        }
    }
    IceFreeListenObjs(count, listeners);
    return 0;
}
