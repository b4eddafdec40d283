-- Seller accounts (data/sys.jpg).
create table acc (
  id integer primary key autoincrement,
  acc text(50) check (length(acc) <= 50),
  pwd text(50) check (length(pwd) <= 50),
  isdefault boolean not null default 0 check (isdefault in (0, 1)),
  isdelete boolean not null default 0 check (isdelete in (0, 1))
);
