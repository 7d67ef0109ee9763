"""Finding the libraries, and a process without port access; each in a fresh process."""

from __future__ import annotations

import pytest

from conftest import run_python


@pytest.mark.parametrize("opening, library, package", [
    ("k40x.Card('K408', 0x2C0)", "libK406.so.2", "libk406-2"),
    ("k40x.LegacyCard(0x2C0)", "libK408.so.1", "libk408-1"),
])
def test_missing_library_says_how_to_install_it(tmp_path, opening, library, package):
    result = run_python(f"""
        import k40x
        try:
            {opening}
        except k40x.LibraryNotFound as error:
            print(error)
    """, K40X_LIBRARY_PATH=str(tmp_path))
    assert result.returncode == 0, result.stderr
    for hint in (library, f"apt install {package}", "cmake --install", "K40X_LIBRARY_PATH"):
        assert hint in result.stdout


@pytest.mark.parametrize("content", [b"not a port space", None])
def test_unusable_simulated_card_is_no_port_access(tmp_path, content):
    path = tmp_path / "card"
    if content is None:
        path = tmp_path / "no-such-directory" / "card"
    else:
        path.write_bytes(content)
    result = run_python("""
        import k40x
        try:
            k40x.Card('K406', 0x2C0)
        except k40x.NoPortAccess as error:
            print("refused:", error)
    """, PORTIO_SIM=str(path))
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("refused: no port access")
