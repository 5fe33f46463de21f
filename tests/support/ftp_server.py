#!/usr/bin/python3
# A loopback FTP server for the tests: read access to FOLDER for anonymous users and, when given, for
# USER with PASSWORD. Usage: ftp_server.py PORT FOLDER [USER PASSWORD]
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

port, folder = int(sys.argv[1]), sys.argv[2]
authorizer = DummyAuthorizer()
authorizer.add_anonymous(folder)
if len(sys.argv) > 4:
    authorizer.add_user(sys.argv[3], sys.argv[4], folder, perm="elr")
FTPHandler.authorizer = authorizer
logging.basicConfig(level=logging.WARNING)
FTPServer(("127.0.0.1", port), FTPHandler).serve_forever()
