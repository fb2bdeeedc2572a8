"""What the sound tests share about a running lab (tests/sound/lab.sh)."""
import os
import shlex


def lab_env(labdir):
    """This process's environment with the one the lab wrote for its clients
    in LABDIR/env: where the server listens, and the ALSA configuration that
    routes the program to it. Read anew each time, since a restarted server
    writes it again."""
    env = dict(os.environ)
    with open(os.path.join(labdir, "env")) as f:
        for word in shlex.split(f.read()):
            if "=" in word:
                key, value = word.split("=", 1)
                env[key] = value
    return env
