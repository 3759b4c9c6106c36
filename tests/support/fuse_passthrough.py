#!/usr/bin/python3
"""Mounts FOLDER at MOUNT as a FUSE file system that gives every name an
inode number of its own, so that the two names of a hard-linked file look
like two files, as on mounts whose inode numbers are not the files' own.
With --one-link every name also has one link, as on sshfs; with --renumber
every name gets a new number whenever a file is opened, as after the
kernel's caches were dropped, or with --renumber-inputs only names that end
in .inc; with --fold-case its names ignore case, as a share from Windows does. Runs until unmounted (fusermount -u MOUNT)."""
import errno
import os
import sys

import fusepy


class Passthrough(fusepy.Operations):
    def __init__(self, root, modes):
        self.root = root
        self.fold_case = "--fold-case" in modes
        self.one_link = "--one-link" in modes
        self.renumber = "--renumber" in modes
        self.renumber_inputs = "--renumber-inputs" in modes
        self.inodes = {}
        self.next_inode = 2

    def inode(self, path):
        """The number this name has now; every name as it is spelt, X.DEF and x.def too."""
        if path not in self.inodes:
            self.inodes[path] = self.next_inode
            self.next_inode += 1
        return self.inodes[path]

    def opened(self, path):
        if self.renumber:
            self.inodes = {}
        if self.renumber_inputs and path.endswith(".inc"):
            self.inodes.pop(path, None)

    def real(self, path):
        """The source folder's path for path; with folded case, the name that exists there."""
        real = self.root
        for part in [p for p in path.split("/") if p]:
            candidate = os.path.join(real, part)
            if self.fold_case and not os.path.lexists(candidate):
                for name in os.listdir(real):
                    if name.lower() == part.lower():
                        candidate = os.path.join(real, name)
                        break
            real = candidate
        return real

    def __call__(self, operation, path, *arguments):
        try:
            return super().__call__(operation, path, *arguments)
        except OSError as error:
            raise fusepy.FuseOSError(error.errno or errno.EIO) from error

    def getattr(self, path, fh=None):
        st = os.lstat(self.real(path))
        attributes = {key: getattr(st, key) for key in
                      ("st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime", "st_ctime")}
        attributes["st_ino"] = self.inode(path)
        if self.one_link:
            attributes["st_nlink"] = 1
        return attributes

    def readlink(self, path):
        return os.readlink(self.real(path))

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.real(path))

    def statfs(self, path):
        st = os.statvfs(self.real(path))
        return {key: getattr(st, key) for key in ("f_bsize", "f_blocks", "f_bfree", "f_bavail", "f_files", "f_ffree")}

    def open(self, path, flags):
        self.opened(path)
        return os.open(self.real(path), flags)

    def create(self, path, mode, fi=None):
        self.opened(path)
        return os.open(self.real(path), os.O_WRONLY | os.O_CREAT, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(self.real(path), length)

    def release(self, path, fh):
        os.close(fh)

    def unlink(self, path):
        os.unlink(self.real(path))

    def link(self, target, source):
        os.link(self.real(source), self.real(target))

    def chmod(self, path, mode):
        os.chmod(self.real(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self.real(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self.real(path), times)


if __name__ == "__main__":
    modes = [a for a in sys.argv[1:] if a.startswith("--")]
    folder, mount = [a for a in sys.argv[1:] if not a.startswith("--")]
    fusepy.FUSE(Passthrough(folder, modes), mount, foreground=True, use_ino=True,
                attr_timeout=0, entry_timeout=0, negative_timeout=0)
