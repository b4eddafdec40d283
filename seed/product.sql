-- One seller account's products and own option lists (data/<account>/product.jpg).
create table prod (
  id integer primary key autoincrement,
  name1 text(128) check (length(name1) <= 128),
  pic text(255) check (length(pic) <= 255),
  k1 text(128) check (length(k1) <= 128),
  k2 text(50) check (length(k2) <= 50),
  k3 text(50) check (length(k3) <= 50),
  cate text(20) check (length(cate) <= 20),
  attr text,
  custom text,
  group1 text(50) check (length(group1) <= 50),
  summary text(128) check (length(summary) <= 128),
  des text,
  unit text(20) check (length(unit) <= 20),
  salemethod text(20) check (length(salemethod) <= 20),
  lotnum text(10) check (length(lotnum) <= 10),
  weight text(10) check (length(weight) <= 10),
  customweight text(1) check (length(customweight) <= 1),
  basenum text(10) check (length(basenum) <= 10),
  pernum text(10) check (length(pernum) <= 10),
  addweight text(10) check (length(addweight) <= 10),
  length text(10) check (length(length) <= 10),
  width text(10) check (length(width) <= 10),
  height text(10) check (length(height) <= 10),
  price text,
  ship text,
  shiptemp text(20) check (length(shiptemp) <= 20),
  avail text(5) check (length(avail) <= 5),
  uploadstatus text(1) check (length(uploadstatus) <= 1),
  checkstatus text(1) check (length(checkstatus) <= 1),
  pid text(20) check (length(pid) <= 20),
  url text(255) check (length(url) <= 255),
  err text(255) check (length(err) <= 255)
);

create table valtxt (
  id integer primary key autoincrement,
  txt text(255) check (length(txt) <= 255),
  lang smallint check (lang between -32768 and 32767),
  val text(255) check (length(val) <= 255),
  "key" text(255) check (length("key") <= 255),
  other text
);

-- The grid pages through products by id; this narrow index lets it skip
-- earlier pages without reading whole rows.
create index prod_id on prod (id);
