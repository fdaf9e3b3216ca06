// The file system in memory and its processes' calls.
#include "support/sim_fs.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

/// The path without a trailing '/' ("/" stays).
std::string plain(const std::string& path) {
    std::string plain = path;
    while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    return plain;
}

// Splits at the last slash: "/a/b" gives "/a", "/a" gives "/", and a bare "b" gives ".". Callers
// pass a path without a trailing slash, since "/a/" would give "/a" itself.
std::string parent_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

/// True when path lies inside dir (any depth).
bool inside(const std::string& path, const std::string& dir) {
    // The added slash keeps "/ab" from counting as inside "/a". The size test below leaves out the
    // directory's own name.
    const std::string prefix = dir == "/" ? "/" : dir + "/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

int failed(int code) {
    // Sets errno and gives -1 together, so a call can fail in a single return statement as a
    // system call does.
    errno = code;
    return -1;
}

void describe(const SimFs::Inode& inode, struct stat& status) {
    status = {};
    // Every inode reports device 1; find_holders compares against the same number, so the two must
    // stay in step.
    status.st_dev = 1;
    status.st_ino = inode.number;
    status.st_mode = (inode.directory ? S_IFDIR : S_IFREG) | inode.mode;
    status.st_nlink = inode.links;
    status.st_uid = inode.owner;
    status.st_gid = inode.group;
    status.st_size = static_cast<off_t>(inode.bytes.size());
    status.st_mtim = inode.modified;
}

bool can_read(int access) {
    // O_RDONLY is zero on Linux and cannot be tested as a bit, so the access mode, already cut
    // down with O_ACCMODE, is compared as a whole value.
    return access == O_RDONLY || access == O_RDWR;
}
bool can_write(int access) {
    return access == O_WRONLY || access == O_RDWR;
}

}  // namespace

SimFs::SimFs() {
    // The root has to exist from the start: creating a file or directory through a process fails
    // with ENOENT unless the parent has an inode.
    name("/", new_inode(true));
}

std::shared_ptr<SimFs::Inode> SimFs::inode_at(const std::string& path) const {
    const auto found = names_.find(plain(path));
    return found == names_.end() ? nullptr : found->second;
}

std::shared_ptr<SimFs::Inode> SimFs::new_inode(bool directory) {
    auto inode = std::make_shared<Inode>();
    inode->number = next_inode_++;
    inode->directory = directory;
    inode->mode = directory ? 0755 : 0644;
    return inode;
}

void SimFs::name(const std::string& path, const std::shared_ptr<Inode>& inode) {
    // An inode already at this path loses the name and one link first, which is how a rename
    // replaces its target. Handles open on the replaced inode still share it and keep reading its
    // bytes.
    unname(path);
    names_[plain(path)] = inode;
    ++inode->links;
}

void SimFs::unname(const std::string& path) {
    const auto found = names_.find(plain(path));
    if (found == names_.end()) return;
    // Only the name goes. The inode lives on while a descriptor holds it, and its status then
    // shows one link fewer.
    --found->second->links;
    names_.erase(found);
}

void SimFs::make_directories(const std::string& path) {
    const std::string dir = plain(path);
    // Ends the recursion at the root, at "." or at the first name that exists. With only "/a"
    // there, "/a/b/c" makes "/a/b" and then "/a/b/c".
    if (dir == "/" || dir == "." || inode_at(dir)) return;
    make_directories(parent_of(dir));
    name(dir, new_inode(true));
}

void SimFs::add_file(const std::string& path, const std::string& bytes) {
    make_directories(parent_of(path));
    // A new inode even when the path is taken: handles opened earlier keep the old file, while the
    // path leads to the new one.
    auto inode = new_inode(false);
    inode->bytes = bytes;
    name(path, inode);
}

std::string SimFs::bytes_at(const std::string& path) const {
    const auto inode = inode_at(path);
    // A missing file and an empty one both give an empty string; names() tells them apart.
    return inode ? inode->bytes : std::string();
}

std::vector<std::string> SimFs::names() const {
    std::vector<std::string> all;
    for (const auto& [path, inode] : names_)
        if (path != "/") all.push_back(path);
    return all;
}

SimFs::Description* SimFs::description(int fd) {
    const auto found = descriptors_.find(fd);
    return found == descriptors_.end() ? nullptr : &found->second;
}

SimProcess::SimProcess(SimFs& fs, std::string program) : fs_(fs), id_(fs.next_process_++) {
    // find_holders reports this program name for files the process holds open for writing.
    fs_.programs_[id_] = std::move(program);
}

SimFs::Description* SimProcess::own(int fd) const {
    SimFs::Description* description = fs_.description(fd);
    // Descriptors of all processes sit in one table, so another process's number is refused with
    // EBADF just like a closed one.
    if (!description || description->process != id_) {
        errno = EBADF;
        return nullptr;
    }
    return description;
}

int SimProcess::open_inode(const std::shared_ptr<SimFs::Inode>& inode, int access,
                           bool append) const {
    // The counter is shared by all processes and only moves forward here, so a handle kept after
    // its close does not come to mean a later file.
    const int fd = fs_.next_fd_++;
    fs_.descriptors_[fd] = {fs_.next_description_++, inode, access, append, id_};
    return fd;
}

int SimProcess::open_file(const std::string& path, int flags) const {
    const int access = flags & O_ACCMODE;
    auto inode = fs_.inode_at(path);
    // Checked before anything is created or truncated: with O_CREAT and O_EXCL together, a name in
    // use fails the call and the file stays untouched.
    if (inode && (flags & O_CREAT) && (flags & O_EXCL)) return failed(EEXIST);
    if (!inode) {
        if (!(flags & O_CREAT)) return failed(ENOENT);
        const auto parent = fs_.inode_at(parent_of(plain(path)));
        if (!parent || !parent->directory) return failed(ENOENT);
        inode = fs_.new_inode(false);
        fs_.name(path, inode);
    }
    if (inode->directory && access != O_RDONLY) return failed(EISDIR);
    if (!inode->directory && (flags & O_DIRECTORY)) return failed(ENOTDIR);
    // Emptying comes after the checks, so a refused open leaves the bytes alone. It acts on the
    // shared inode, and other handles see the file empty at once.
    if ((flags & O_TRUNC) && can_write(access)) inode->bytes.clear();
    return open_inode(inode, access, (flags & O_APPEND) != 0);
}

int SimProcess::close_file(int fd) const {
    SimFs::Description* description = own(fd);
    if (!description) return -1;
    // The lock belongs to this opening of the file, so closing a second handle on the same file
    // leaves it held. It must be released before the erase, which ends the description's life.
    if (description->inode->locked_by == description->id) description->inode->locked_by = 0;
    fs_.descriptors_.erase(fd);
    return 0;
}

int SimProcess::status(int fd, struct stat& status) const {
    SimFs::Description* description = own(fd);
    if (!description) return -1;
    describe(*description->inode, status);
    return 0;
}

int SimProcess::path_status(const std::string& path, struct stat& status) const {
    const auto inode = fs_.inode_at(path);
    if (!inode) return failed(ENOENT);
    describe(*inode, status);
    return 0;
}

int SimProcess::link_status(const std::string& path, struct stat& status) const {
    return path_status(path, status);  // no symbolic links here
}

int SimProcess::read_link(const std::string& path, std::string&) const {
    // With no symbolic links, an existing path gets EINVAL, the system's answer for reading a link
    // that is not one.
    return failed(fs_.inode_at(path) ? EINVAL : ENOENT);
}

int SimProcess::resolve_links(const std::string& path, std::string& target) const {
    if (!fs_.inode_at(path)) return failed(ENOENT);
    target = plain(path);
    return 0;
}

int SimProcess::list_directory(const std::string& path, std::vector<std::string>& names) const {
    const std::string dir = plain(path) == "." ? "/" : plain(path);
    const auto inode = fs_.inode_at(dir);
    if (!inode) return failed(ENOENT);
    if (!inode->directory) return failed(ENOTDIR);
    // Cleared only after the checks, so a failed call leaves the caller's list as it was. The loop
    // keeps direct children: for "/d", the name "/d/f" gives "f", while "/d/e/f" has a further
    // slash and is left out.
    names.clear();
    for (const auto& [name, child] : fs_.names_)
        if (inside(name, dir) && name.find('/', dir.size() + 1) == std::string::npos)
            names.push_back(name.substr(dir == "/" ? 1 : dir.size() + 1));
    return 0;
}

int SimProcess::lock_whole(int fd, bool wait) const {
    SimFs::Description* description = own(fd);
    if (!description) return -1;
    std::uint64_t& holder = description->inode->locked_by;
    // Zero means unlocked. Locking again through the same handle succeeds, but a second handle on
    // the file is refused even within one process, because the holder is the description and not
    // the process.
    if (holder == 0 || holder == description->id) {
        holder = description->id;
        return 0;
    }
    // One call at a time: a wait here would wait for ever.
    return failed(wait ? EDEADLK : EAGAIN);
}

int SimProcess::append_mode(int fd, bool on) const {
    SimFs::Description* description = own(fd);
    if (!description) return -1;
    description->append = on;
    return 0;
}

ssize_t SimProcess::read_at(int fd, void* data, std::size_t size, off_t offset) const {
    SimFs::Description* description = own(fd);
    if (!description) return -1;
    if (!can_read(description->access) || description->inode->directory) return failed(EBADF);
    if (offset < 0) return failed(EINVAL);
    const std::string& bytes = description->inode->bytes;
    const auto at = static_cast<std::size_t>(offset);
    if (at >= bytes.size()) return 0;
    // A read across the end comes back short: 5 bytes asked at offset 8 of a 10-byte file give 2.
    // At or past the end the result is 0.
    const std::size_t count = std::min(size, bytes.size() - at);
    std::memcpy(data, bytes.data() + at, count);
    return static_cast<ssize_t>(count);
}

ssize_t SimProcess::write_at(int fd, const void* data, std::size_t size, off_t offset) const {
    SimFs::Description* description = own(fd);
    if (!description) return -1;
    if (!can_write(description->access)) return failed(EBADF);
    if (offset < 0) return failed(EINVAL);
    std::string& bytes = description->inode->bytes;
    // As the system does: in append mode the position given counts for nothing.
    const std::size_t at = description->append ? bytes.size() : static_cast<std::size_t>(offset);
    // A write past the end fills the gap with zero bytes: 2 bytes at offset 5 of a 3-byte file
    // make it 7 long, with zeros at 3 and 4.
    if (bytes.size() < at + size) bytes.resize(at + size, '\0');
    std::memcpy(bytes.data() + at, data, size);
    description->inode->modified = wall_clock();
    return static_cast<ssize_t>(size);
}

int SimProcess::sync(int fd) const {
    if (!own(fd)) return -1;
    // Writes reach the inode at once, so there is nothing to flush; the call is only counted.
    ++fs_.flushes_;
    return 0;
}

int SimProcess::truncate(int fd, off_t length) const {
    SimFs::Description* description = own(fd);
    if (!description) return -1;
    if (!can_write(description->access) || length < 0) return failed(EINVAL);
    // Works both ways: a shorter length cuts the file, a longer one pads it with zero bytes.
    description->inode->bytes.resize(static_cast<std::size_t>(length), '\0');
    description->inode->modified = wall_clock();
    return 0;
}

void SimProcess::pause() const {
    // Moves the simulated clock on by one millisecond without sleeping, so waits take no real time
    // and file times depend only on the pauses made.
    ++fs_.clock_ms_;
}

timespec SimProcess::wall_clock() const {
    // Splits milliseconds into seconds and nanoseconds: 1234 becomes 1 s and 234000000 ns.
    return {static_cast<time_t>(fs_.clock_ms_ / 1000),
            static_cast<long>(fs_.clock_ms_ % 1000 * 1000000)};
}

ssize_t SimProcess::copy_range(int from, off_t from_offset, int to, off_t to_offset,
                               std::size_t size) const {
    SimFs::Description* source = own(from);
    SimFs::Description* target = own(to);
    if (!source || !target) return -1;
    // The system's copy refuses a target in append mode.
    if (!can_read(source->access) || !can_write(target->access) || target->append)
        return failed(EBADF);
    const std::string& bytes = source->inode->bytes;
    const auto at = static_cast<std::size_t>(from_offset);
    if (at >= bytes.size()) return 0;
    // The part is copied out first because both handles may be on one inode, where write_at can
    // resize the very string being read.
    const std::string part = bytes.substr(at, std::min(size, bytes.size() - at));
    return write_at(to, part.data(), part.size(), to_offset);
}

std::vector<FileHolder> SimProcess::find_holders(const std::vector<HeldFile>& files, bool) const {
    std::vector<FileHolder> holders;
    for (const HeldFile& file : files) {
        // A file that could not be looked at is passed on with its error, without a program name
        // and with process 0, instead of counting as free.
        if (file.error != 0) {
            holders.push_back({"", 0, file.path, file.error});
            continue;
        }
        for (const auto& [fd, description] : fs_.descriptors_)
            if (description.process != id_ && can_write(description.access) &&
                description.inode->number == file.inode && file.device == 1) {
                // Only another process's handle open for writing counts. The search stops at the
                // first one, so a file appears at most once per entry in the list.
                holders.push_back({fs_.programs_[description.process],
                                   static_cast<pid_t>(description.process), file.path});
                break;
            }
    }
    return holders;
}

int SimProcess::create_new(const std::string& path) const {
    const int fd = open_file(path, O_RDWR | O_CREAT | O_EXCL);
    // Narrows the 0644 a new inode starts with, so the file is private to its owner until set_mode
    // widens it.
    if (fd >= 0) fs_.description(fd)->inode->mode = 0600;
    return fd;
}

int SimProcess::set_mode(int fd, mode_t mode) const {
    SimFs::Description* description = own(fd);
    if (!description) return -1;
    // Keeps the permission bits only, as describe adds the file type itself: a full st_mode of
    // 0100644 is stored as 0644.
    description->inode->mode = mode & 07777;
    return 0;
}

int SimProcess::set_owner(int fd, uid_t owner, gid_t group) const {
    SimFs::Description* description = own(fd);
    if (!description) return -1;
    description->inode->owner = owner;
    description->inode->group = group;
    return 0;
}

int SimProcess::rename_file(const std::string& from, const std::string& to) const {
    const std::string source = plain(from), target = plain(to);
    const auto inode = fs_.inode_at(source);
    if (!inode) return failed(ENOENT);
    // Needed before the moves below: naming the target and then unnaming the source would delete
    // the file if both were the same path.
    if (source == target) return 0;
    const auto parent = fs_.inode_at(parent_of(target));
    if (!parent || !parent->directory) return failed(ENOENT);
    if (const auto there = fs_.inode_at(target)) {
        if (there->directory != inode->directory)
            return failed(there->directory ? EISDIR : ENOTDIR);
        // An existing target must be of the same kind, and a directory is replaced only when
        // empty.
        std::vector<std::string> inner;
        if (there->directory && (list_directory(target, inner), !inner.empty()))
            return failed(ENOTEMPTY);
    }
    if (inode->directory) {
        // Names are full paths, so everything below a moved directory needs a new one. They are
        // gathered first because renaming changes the map being walked, and the list keeps each
        // inode alive while it has no name. Moving "/a" to "/b" turns "/a/x/f" into "/b" plus
        // "/x/f".
        std::vector<std::pair<std::string, std::shared_ptr<SimFs::Inode>>> moved;
        for (const auto& [name, child] : fs_.names_)
            if (inside(name, source)) moved.emplace_back(name, child);
        for (const auto& [name, child] : moved) {
            fs_.unname(name);
            fs_.name(target + name.substr(source.size()), child);
        }
    }
    fs_.name(target, inode);
    fs_.unname(source);
    return 0;
}

int SimProcess::remove_file(const std::string& path) const {
    const auto inode = fs_.inode_at(path);
    if (!inode) return failed(ENOENT);
    if (inode->directory) return failed(EISDIR);
    fs_.unname(path);
    return 0;
}

int SimProcess::open_directory(const std::string& path) const {
    return open_file(path, O_RDONLY | O_DIRECTORY);
}

int SimProcess::make_directory(const std::string& path) const {
    if (fs_.inode_at(path)) return failed(EEXIST);
    const auto parent = fs_.inode_at(parent_of(plain(path)));
    if (!parent || !parent->directory) return failed(ENOENT);
    auto inode = fs_.new_inode(true);
    inode->mode = 0700;
    fs_.name(path, inode);
    return 0;
}

int SimProcess::remove_directory(const std::string& path) const {
    const auto inode = fs_.inode_at(path);
    if (!inode) return failed(ENOENT);
    if (!inode->directory) return failed(ENOTDIR);
    std::vector<std::string> inner;
    // The path is known to be a directory here, so the listing succeeds and an empty list means no
    // children.
    list_directory(path, inner);
    if (!inner.empty()) return failed(ENOTEMPTY);
    fs_.unname(path);
    return 0;
}

int SimProcess::make_directories(const std::string& path) const {
    const auto inode = fs_.inode_at(path);
    // An existing directory counts as success, unlike in make_directory; a file in its place gives
    // EEXIST.
    if (inode) return inode->directory ? 0 : failed(EEXIST);
    fs_.make_directories(path);
    return 0;
}

int SimProcess::free_space(const std::string& path, std::uint64_t& bytes) const {
    if (!fs_.inode_at(path)) return failed(ENOENT);
    // A fixed 2^40 bytes (1 TiB) whatever has been written, so the simulated disk does not fill
    // up.
    bytes = std::uint64_t{1} << 40;
    return 0;
}
